// Autorelease pools: a pool holds one reference per entry (without retaining) and drops them
// all on clear(), in order of addition. The manager keeps a stack of pools; Ref::autorelease
// adds to the top one. The director clears the current pool after every frame. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace engine {

class Ref;

class AutoreleasePool {
  public:
    // Reserves room for 150 entries and pushes itself onto the manager's stack.
    explicit AutoreleasePool(std::string name = {});
    // Clears, then pops the top of the manager's stack.
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    void addObject(Ref* object);
    // Releases each entry once; objects autoreleased meanwhile wait for the next clear.
    void clear();

    bool contains(const Ref* object) const;
    size_t getObjectCount() const { return managedObjects_.size(); }
    const std::string& getName() const { return name_; }

  private:
    std::vector<Ref*> managedObjects_;
    std::string name_;
};

class AutoreleasePoolManager {
  public:
    // Creates the manager and its first pool, "engine autorelease pool", on first use.
    static AutoreleasePoolManager* getInstance();
    // Deletes every pool (each clears itself) and the manager.
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;
    bool isObjectInPools(const Ref* object) const;
    size_t getPoolCount() const { return releasePoolStack_.size(); }

  private:
    friend class AutoreleasePool;
    AutoreleasePoolManager();
    ~AutoreleasePoolManager();
    void push(AutoreleasePool* pool);
    void pop();

    std::vector<AutoreleasePool*> releasePoolStack_;
};

using PoolManager = AutoreleasePoolManager;

}  // namespace engine
