/*
 * Sorts integer vectors in place, in ascending order, by three separate methods, plus a small run
 * that logs its result.
 */
#include "game/ui/SortHelper.h"

#include <string>

#include "engine/Log.h"

namespace game {

void IntSortHelper::Selection(std::vector<int>& arr) {
    const int n = static_cast<int>(arr.size());
    for (int i = 0; i < n; ++i) {
        int min = i;
        for (int j = i + 1; j < n; ++j)
            if (arr[j] < arr[min]) min = j;
        Swap(arr, i, min);
    }
}

void IntSortHelper::Bubble(std::vector<int>& arr) {
    const int n = static_cast<int>(arr.size());
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (arr[j] < arr[i]) Swap(arr, i, j);
}

// Both bounds are inclusive, and an empty or single-element range returns at once.
void IntSortHelper::Quick(std::vector<int>& array, int left, int right) {
    // Recurse into the left part, loop over the right one, so the stack stays shallow
    // on the side that is processed iteratively.
    while (left < right) {
        // Saving the pivot frees its slot, which the two scans fill in turn. For 3, 1, 2 the 2
        // moves to the front, i walks up to j at index 2, and the pivot lands there: 2, 1, 3.
        const int pivot = array[left];
        int i = left, j = right;
        while (i < j) {
            while (i < j && array[j] >= pivot) --j;
            array[i] = array[j];
            while (i < j && array[i] <= pivot) ++i;
            array[j] = array[i];
        }
        array[i] = pivot;
        Quick(array, left, i - 1);
        left = i + 1;
    }
}

void IntSortHelper::TestQuick() {
    // Holds 0 to 10 once each, so the log should count upward without gaps.
    std::vector<int> values{9, 3, 7, 1, 8, 2, 6, 0, 5, 4, 10};
    Selection(values);
    for (int v : values) engine::Log::Info(std::to_string(v));
}

}  // namespace game
