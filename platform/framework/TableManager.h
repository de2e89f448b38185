#pragma once
#include <string>

#include "platform/framework/VUAXO_Lock.h"
#include "platform/framework/VuaxoList.h"

class ContextInfo;
class RequestDetail;
class vuaxo;

// One registered table: its application and table ids, whether it pushes rows, its open
// requests and the lock that serialises pushes against each other and against requests
// opening and closing. A table derives its manager from it and creates its request objects in
// CreateVuaxo.
//
// The framework never holds this lock while it calls CreateVuaxo, TakeSample or the filter
// callbacks: a table's push path takes its own locks before this one, and its TakeSample may
// take those same locks.
class TableManager {
public:
    // How rows reach a table's requests: only through their TakeSample (Sampled), or also
    // pushed to its open requests as its source files them (Pushed, an event table).
    enum class Rows { Sampled, Pushed };

    TableManager(const char* application, const char* table, Rows rows = Rows::Sampled);
    TableManager(const TableManager&) = delete;
    TableManager& operator=(const TableManager&) = delete;

    // Virtual operations, in slot order.
    virtual ~TableManager();
    virtual void Shutdown(unsigned long reason);
    virtual vuaxo* CreateVuaxo(RequestDetail* request, ContextInfo* context) = 0;

    // 0 when the table is registered; a table registers once.
    static unsigned long RegisterWithManager(TableManager* manager);

    int lock();
    int unlock();

    const char* ApplicationName() const { return application_.c_str(); }
    const char* TableName() const { return table_.c_str(); }
    // True for a table that pushes rows: the only kind a stream of its rows ever gets any from.
    bool PushesRows() const { return rows_ == Rows::Pushed; }

    // The open requests; walk them with VuaxoListIter while holding lock().
    VuaxoList& GetVuaxoList() { return requests_; }

private:
    std::string application_;
    std::string table_;
    const Rows rows_;
    VUAXO_Lock lock_;
    VuaxoList requests_;
};

inline VuaxoListIter::VuaxoListIter(TableManager* manager)
    : LinkedListIter(manager->GetVuaxoList()) {}
