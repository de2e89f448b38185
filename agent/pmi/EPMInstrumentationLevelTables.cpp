// The SETIL rules of each WebSphere family as data: the PMI path of every resource type, the
// command words its names come from, and the most words a command may have. 4.0 and the
// 5.x family share their rows but for type 11; 5.x adds types 14 to 18.
#include "agent/pmi/EPMSetInstrumentationLevelRequest.h"

namespace {
// Short names that keep the table rows below on one line each.
typedef ZEVEPMDataCollector::EPMSetInstrumentationLevelRequest R;
typedef R::PathElement E;
typedef R::PathRow P;
typedef R::NameRow N;

// Fixed and group elements carry text, with NumNames in place of a field; name elements carry only
// the field, so buildPath reads their text from the request's names.
constexpr E fixed(const char* text) { return {E::Fixed, text, R::NumNames}; }
constexpr E group(const char* text) { return {E::Group, text, R::NumNames}; }
constexpr E name(R::Name field) { return {E::Field, nullptr, field}; }
constexpr E nameOrGroup(R::Name field) { return {E::FieldOrGroup, nullptr, field}; }

// A row holds at most four elements after the root, and count tells buildPath how many of the four
// slots to walk.
constexpr P path(E a) { return {false, 1, {a, {}, {}, {}}}; }
constexpr P path(E a, E b) { return {false, 2, {a, b, {}, {}}}; }
constexpr P path(E a, E b, E c) { return {false, 3, {a, b, c, {}}}; }
constexpr P path(E a, E b, E c, E d) { return {false, 4, {a, b, c, d}}; }
// Copies a row with fullLength set, so buildPath goes on past names that were never set instead of
// stopping there.
constexpr P fullPath(P row) { return {true, row.count, {row.elements[0], row.elements[1], row.elements[2], row.elements[3]}}; }
// A type with no PMI path: buildPath answers the root alone.
constexpr P NoPath = {false, 0, {}};

// Each pair maps a request field to the index of the command word that fills it.
constexpr N none() { return {0, {}}; }
constexpr N words(R::Name a, int wa) { return {1, {{a, wa}}}; }
constexpr N words(R::Name a, int wa, R::Name b, int wb) { return {2, {{a, wa}, {b, wb}}}; }
constexpr N words(R::Name a, int wa, R::Name b, int wb, R::Name c, int wc) { return {3, {{a, wa}, {b, wb}, {c, wc}}}; }

// ---- 3.5, root "epm" ----------------------------------------------------------------------
const P Paths35[] = {
    path(fixed("orbThreadPool")),
    path(fixed("servletEngine"), fixed("sessions")),
    path(fixed("connectionMgr"), name(R::DatasourceName)),
    path(fixed("servletEngine"), name(R::VHostName), name(R::WebApplicationName), name(R::ServletJSPName)),
    path(fixed("transactionData"), name(R::ContainerName)),
    path(fixed("objectPools"), name(R::ContainerName), name(R::BeanName)),
    path(fixed("beanData"), name(R::ContainerName), name(R::BeanName)),
    path(fixed("beanMethodData"), name(R::ContainerName), name(R::BeanName)),
    NoPath,
};
// Row i belongs to resource type i+1 in each table of a family. maxType comes from the Words
// table, so the path and name tables must have the same number of rows, which the asserts below
// check.
const N Names35[] = {
    none(),
    none(),
    words(R::DatasourceName, 0),
    words(R::VHostName, 0, R::WebApplicationName, 1, R::ServletJSPName, 2),
    words(R::ContainerName, 0),
    words(R::ContainerName, 0, R::BeanName, 1),
    words(R::ContainerName, 0, R::BeanName, 1),
    words(R::ContainerName, 0, R::BeanName, 1),
    none(),
};
// The most words a command of each type may have; for example, 3.5 type 4 allows 5 words, and its
// three names come from words 0 to 2.
const int Words35[] = {2, 2, 3, 5, 3, 4, 4, 4, 2};

// ---- 4.0 and 5.x, root "pmi" --------------------------------------------------------------
constexpr P ORBThreadPool = path(fixed("threadPoolModule"), fixed("ORB.thread.pool"));
constexpr P ServletSessions = path(fixed("servletSessionsModule"));
constexpr P DataSource = path(fixed("connectionPoolModule"), name(R::DatasourceName));
// The group text goes in front of the servlet name only when a servlet is set; without one, the
// path ends at the application.
constexpr P Servlet = path(fixed("webAppModule"), name(R::WebApplicationName), group("webAppModule.servlets"),
                           name(R::ServletJSPName));
constexpr P Transactions = path(fixed("transactionModule"));
constexpr P Bean = path(fixed("beanModule"), name(R::BeanName));
constexpr P BeanMethods = path(fixed("beanModule"), name(R::BeanName), fixed("beanModule.methods"),
                               name(R::MethodName));
constexpr P JVMRuntime = path(fixed("jvmRuntimeModule"));
constexpr P WebContainerPool = path(fixed("threadPoolModule"), fixed("Servlet.Engine.Transports"));
// Full-length, so an application left unset still keeps its slot and the path always reaches
// webAppModule.servlets.
constexpr P WebAppServlets =
    fullPath(path(fixed("webAppModule"), name(R::WebApplicationName), fixed("webAppModule.servlets")));

// Types 6 and 7 share the Bean path, type 9 has no path, and 4.0 type 11 is the thread-pool module
// alone.
const P Paths40[] = {
    ORBThreadPool, ServletSessions, DataSource, Servlet, Transactions, Bean, Bean, BeanMethods, NoPath,
    JVMRuntime, path(fixed("threadPoolModule")), WebContainerPool, WebAppServlets,
};
// Types 14 and 16 use nameOrGroup, so a name equal to the group text stops the path at the group;
// the type-17 WLM row is full-length and keeps its module slot even when it is unset.
const P Paths50[] = {
    ORBThreadPool, ServletSessions, DataSource, Servlet, Transactions, Bean, Bean, BeanMethods, NoPath,
    JVMRuntime, path(fixed("threadPoolModule"), name(R::ThreadPoolName)), WebContainerPool, WebAppServlets,
    path(fixed("cacheModule"), group("cacheModule.template"), nameOrGroup(R::TemplateName)),
    path(fixed("j2cModule"), name(R::ConnFactoryName)),
    path(fixed("orbPerfModule"), group("orbPerfModule.interceptors"), nameOrGroup(R::InterceptorName)),
    fullPath(path(fixed("wlmModule"), name(R::WLMModuleName))),
    path(fixed("servletSessionsModule"), name(R::WebApplicationName)),
};

// The container word of types 5 to 8 is accepted and not used: these paths have no container.
const N Names40[] = {
    none(), none(), words(R::DatasourceName, 0),
    words(R::WebApplicationName, 0, R::ServletJSPName, 1),
    none(), words(R::BeanName, 1), words(R::BeanName, 1),
    words(R::BeanName, 1, R::MethodName, 2),
    none(), none(), none(), none(), words(R::WebApplicationName, 0),
};
// Type 11 takes its thread-pool name from word 0, matching the name its 5.x path adds after
// threadPoolModule.
const N Names50[] = {
    none(), none(), words(R::DatasourceName, 0),
    words(R::WebApplicationName, 0, R::ServletJSPName, 1),
    none(), words(R::BeanName, 1), words(R::BeanName, 1),
    words(R::BeanName, 1, R::MethodName, 2),
    none(), none(), words(R::ThreadPoolName, 0), none(), words(R::WebApplicationName, 0),
    words(R::TemplateName, 0), words(R::ConnFactoryName, 0), words(R::InterceptorName, 0),
    words(R::WLMModuleName, 0), words(R::WebApplicationName, 0),
};
// For example, 4.0 type 8 allows 5 words, of which words 1 and 2 give the bean and the method.
const int Words40[] = {2, 2, 3, 4, 3, 4, 4, 5, 2, 2, 2, 2, 3};
const int Words50[] = {2, 2, 3, 4, 3, 4, 4, 5, 2, 2, 3, 2, 3, 4, 3, 4, 3, 3};

// Counts a table's rows at compile time; the count of the Words table becomes the family's
// maxType.
template <std::size_t T>
constexpr int typesOf(const int (&)[T]) { return static_cast<int>(T); }
// The fixed counts equal the lengths of Words35, Words40 and Words50, so a row added to only one
// table of a family fails to compile.
static_assert(sizeof(Paths35) / sizeof(P) == 9 && sizeof(Names35) / sizeof(N) == 9, "3.5 rows");
static_assert(sizeof(Paths40) / sizeof(P) == 13 && sizeof(Names40) / sizeof(N) == 13, "4.0 rows");
static_assert(sizeof(Paths50) / sizeof(P) == 18 && sizeof(Names50) / sizeof(N) == 18, "5.x rows");
}  // namespace

// Each family holds its root, its type count taken from Words, and its three tables in type order.
const R::Version R::Family35 = {"epm", typesOf(Words35), Paths35, Names35, Words35};
const R::Version R::Family40 = {"pmi", typesOf(Words40), Paths40, Names40, Words40};
const R::Version R::Family50 = {"pmi", typesOf(Words50), Paths50, Names50, Words50};
