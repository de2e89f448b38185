/*
 * Keeps one process-wide registry of creator functions, keyed both by class id and by class name
 * and guarded by a single mutex. Each id maps to its creator and name, and each name maps back to
 * one id. eraseId removes both links together so the two maps stay in step. Creation looks up the
 * creator under the lock and calls it after the lock is released.
 */
#include "platform/rw/RWFactory.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct Entry {
    RWuserCreator creator;
    std::string name;
};

struct Factory {
    std::mutex mutex;
    std::map<RWClassID, Entry> byId;
    std::map<std::string, RWClassID> byName;
};

// Never destroyed: registrations are removed by static destructors that may
// run after this translation unit's statics are gone.
Factory& factory() {
    static Factory* f = new Factory();
    return *f;
}

void eraseId(Factory& f, RWClassID id) {
    auto it = f.byId.find(id);
    if (it == f.byId.end())
        return;
    auto n = f.byName.find(it->second.name);
    if (n != f.byName.end() && n->second == id)
        f.byName.erase(n);
    f.byId.erase(it);
}

} // namespace

void rwAddToFactory(RWuserCreator creator, RWClassID id, const char* name) {
    Factory& f = factory();
    std::lock_guard<std::mutex> lock(f.mutex);
    // Re-registering an id first drops its old entry. A name already held by another id takes that
    // other id out completely, so each name leads to one id.
    eraseId(f, id);
    std::string key = name ? name : "";
    if (!key.empty()) {
        auto n = f.byName.find(key);
        if (n != f.byName.end())
            eraseId(f, n->second);
        f.byName[key] = id;
    }
    f.byId[id] = Entry{creator, key};
}

void rwRemoveFromFactory(RWClassID id) {
    Factory& f = factory();
    std::lock_guard<std::mutex> lock(f.mutex);
    eraseId(f, id);
}

void rwRemoveFromFactory(const char* name) {
    if (!name)
        return;
    Factory& f = factory();
    std::lock_guard<std::mutex> lock(f.mutex);
    auto n = f.byName.find(name);
    if (n != f.byName.end())
        eraseId(f, n->second);
}

RWCollectable* rwCreateFromFactory(RWClassID id) {
    RWuserCreator creator = nullptr;
    {
        Factory& f = factory();
        std::lock_guard<std::mutex> lock(f.mutex);
        auto it = f.byId.find(id);
        if (it != f.byId.end())
            creator = it->second.creator;
    }
    // The creator runs outside the lock, so it may itself call the factory without deadlocking on
    // the non-recursive mutex.
    return creator ? creator() : nullptr;
}

RWCollectable* rwCreateFromFactory(const char* name) {
    if (!name)
        return nullptr;
    RWuserCreator creator = nullptr;
    {
        Factory& f = factory();
        std::lock_guard<std::mutex> lock(f.mutex);
        auto n = f.byName.find(name);
        if (n != f.byName.end())
            creator = f.byId[n->second].creator;
    }
    return creator ? creator() : nullptr;
}
