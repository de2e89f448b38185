// The request that sets the PMI instrumentation level of one resource of one server (the
// SETIL command). It carries the level, the resource type and the resource's names; each
// WebSphere family turns those into the path of strings the Java client's setInstruLevel
// takes, and tells which command words name what. Both rules are data: one
// EPMInstrumentationLevelVersion table per family, walked by the shared code here, so a
// family's class only names its table.
//
// The path ends before the first empty name (an empty name widens the level to everything
// below the previous element), except for the types whose rows keep their full length; a
// group element stands only in front of a name that is given. Types outside the family's
// range have no path (0 elements), and an index beyond the path answers "".
//
// Ownership and locking are the result queue's: the submitter makes the request through
// the collector's factory, fills the names before it submits, and deletes it after get()
// has returned its completion. The collector thread only reads it.
#pragma once

#include "agent/pmi/EPMCollectionRequest.h"
#include "platform/rw/RWCString.h"

#include <cstddef>

class ZEVEPMDataCollector::EPMSetInstrumentationLevelRequest : public EPMCollectionRequest {
public:
    enum _ILevel : int { ILevelNone = 0, ILevelLow = 1, ILevelMedium = 3, ILevelHigh = 7, ILevelMaximum = 15 };
    enum _ILType : int {
        ILTypeORBThreadPool = 1,
        ILTypeServletSessions = 2,
        ILTypeDataSource = 3,
        ILTypeServlet = 4,
        ILTypeTransactions = 5,
        ILTypeObjectPool = 6,
        ILTypeBean = 7,
        ILTypeBeanMethods = 8,
        ILTypeAll = 9,
        ILTypeJVMRuntime = 10,
        ILTypeThreadPools = 11,
        ILTypeWebContainerPool = 12,
        ILTypeWebAppServlets = 13,
        ILTypeCacheTemplates = 14,
        ILTypeJ2CFactory = 15,
        ILTypeORBInterceptors = 16,
        ILTypeWLM = 17,
        ILTypeWebAppSessions = 18
    };
    // The names a request carries (methodName only from 4.0 on).
    enum Name {
        DatasourceName,
        VHostName,
        WebApplicationName,
        ServletJSPName,
        ContainerName,
        BeanName,
        TemplateName,
        InterceptorName,
        ConnFactoryName,
        ThreadPoolName,
        WLMModuleName,
        MethodName,
        NumNames
    };

    // One element of a path after the root.
    struct PathElement {
        enum Kind {
            Fixed,        // the text, always
            Group,        // the text, only when the name that follows is given
            Field,        // the name; the path ends before it when it is empty
            FieldOrGroup  // as Field, and the path also ends when the name is the group's text
        } kind;
        const char* text;
        Name name;
    };
    // The path of one resource type; fullLength keeps every element, an empty name as "".
    struct PathRow {
        bool fullLength;
        int count;
        PathElement elements[4];
    };
    // Which command word a name takes, for one resource type.
    struct NameWord {
        Name name;
        int word;
    };
    struct NameRow {
        int count;
        NameWord words[3];
    };
    // A family: the path root, and per resource type 1 to maxType (index type - 1) its
    // path, its names and the most command words it allows.
    struct Version {
        const char* root;
        int maxType;
        const PathRow* paths;
        const NameRow* names;
        const int* maxWords;
    };
    // The three families' tables (6.0 and 6.1 use 5.x's).
    static const Version Family35;
    static const Version Family40;
    static const Version Family50;

    // A request of the family's table; the names start empty.
    EPMSetInstrumentationLevelRequest(const Version& version, const char* serverName, _ILevel level,
                                      _ILType resourceType);
    ~EPMSetInstrumentationLevelRequest() override;

    _ILevel getLevel() const { return level; }
    _ILType getResourceType() const { return resourceType; }

    void setDatasourceName(const char* name) { setName(DatasourceName, name); }
    void setVHostName(const char* name) { setName(VHostName, name); }
    void setWebApplicationName(const char* name) { setName(WebApplicationName, name); }
    void setServletJSPName(const char* name) { setName(ServletJSPName, name); }
    void setContainerName(const char* name) { setName(ContainerName, name); }
    void setBeanName(const char* name) { setName(BeanName, name); }
    void setTemplateName(const char* name) { setName(TemplateName, name); }
    void setInterceptorName(const char* name) { setName(InterceptorName, name); }
    void setConnFactoryName(const char* name) { setName(ConnFactoryName, name); }
    void setThreadPoolName(const char* name) { setName(ThreadPoolName, name); }
    void setWLMModuleName(const char* name) { setName(WLMModuleName, name); }
    const char* getName(Name name) const { return names[name].data(); }

    // The number of path elements, the root included.
    virtual int getNumStrings() const;
    // Path element `index` (0 is the root); "" beyond the path.
    virtual const char* getString(int index) const;
    // Stores the command's words after the level and the type (names[0] first; "" for a
    // word not given) in the names the resource type takes.
    virtual void setStringParms(const RWCString* words);

    // The most command words (level, type and names) of a type in a family: 0 outside 1
    // to the family's highest type.
    static int maxWords(const Version& version, int type);

protected:
    void setName(Name name, const char* text) { names[name] = ZEVEPMName(text); }

private:
    // The path's elements after the root, as pointers into the table and the names; the
    // result is the element count including the root.
    int buildPath(const char* elements[5]) const;
    const PathRow* pathRow() const;

    const Version& version;
    _ILevel level;
    _ILType resourceType;
    RWCString names[NumNames];
};
