// ObjectPoolItem: the base of everything the object pool hands out and takes back.
//
// `OnReusing(args)` runs each time the pool hands the object out (new or reused);
// `OnRetrieve()` runs when it is given back. Both are empty here. The arguments are
// whatever the caller of ObjectPool::Get passed; a subclass reads them with
// std::any_cast and must treat a missing or mistyped argument as "not given".
#pragma once

#include <any>
#include <vector>

namespace game {

using Args = std::vector<std::any>;

class ObjectPoolItem {
public:
    virtual ~ObjectPoolItem() = default;
    virtual void OnReusing(const Args& args) {}
    virtual void OnRetrieve() {}
};

}  // namespace game
