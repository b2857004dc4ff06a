// SortHelper: small in-place sorting routines.
//
// Conventions differ by routine, as their callers expect:
//   BubbleSort, SelectSort: a true `conditon(a, b)` means b belongs before a
//                           (a "greater than" condition sorts ascending);
//   Insert:                 a true `conditon(a, b)` means a belongs before b
//                           (a "greater than" condition sorts descending).
// IntSortHelper sorts integer arrays ascending. Out-of-range indices are the caller's
// error (asserted by the standard containers in debug builds).
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace game {

template <typename T>
class SortHelper {
public:
    using Condition = std::function<bool(const T&, const T&)>;

    static void Swap(std::vector<T>& arry, int indexX, int indexY) { std::swap(arry.at(indexX), arry.at(indexY)); }

    static void BubbleSort(std::vector<T>& arry, const Condition& conditon) {
        const int n = static_cast<int>(arry.size());
        for (int x = 0; x < n; ++x)
            for (int y = x; y < n; ++y)
                if (conditon(arry[x], arry[y])) Swap(arry, x, y);
    }

    static void SelectSort(std::vector<T>& arry, const Condition& conditon) {
        const int n = static_cast<int>(arry.size());
        for (int i = 0; i < n; ++i) {
            int pick = i;
            for (int j = i + 1; j < n; ++j)
                if (conditon(arry[pick], arry[j])) pick = j;
            Swap(arry, i, pick);
        }
    }

    static void Insert(std::vector<T>& list, const Condition& conditon) {
        for (size_t i = 1; i < list.size(); ++i) {
            T value = list[i];
            size_t j = i;
            while (j > 0 && conditon(value, list[j - 1])) {
                list[j] = list[j - 1];
                --j;
            }
            list[j] = std::move(value);
        }
    }
};

class IntSortHelper {
public:
    static void Swap(std::vector<int>& array, int i, int j) { std::swap(array.at(i), array.at(j)); }
    static void Selection(std::vector<int>& arr);
    static void Bubble(std::vector<int>& arr);
    // Quicksort of the inclusive range [left, right].
    static void Quick(std::vector<int>& array, int left, int right);
    // Sorts a fixed array of eleven integers with Selection and logs every element.
    static void TestQuick();
};

}  // namespace game
