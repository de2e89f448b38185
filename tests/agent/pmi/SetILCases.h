// The SETIL cases of every WebSphere family: a request (level, resource type, the command's
// name words) and the PMI path the Java client must receive. Shared by the table test of the
// requests and by the JVM test that reads the path back from the simulated client's journal.
#pragma once

#include <string>
#include <vector>

// A named SETIL request of one family and the path it must produce. An empty word in words can
// shorten the path: V50ServletWholeModule, with an empty application, stops at webAppModule and
// drops "s1".
struct SetILCase {
    const char* name;
    int family;  // 35, 40 or 50
    // Resource type and level are passed through as the numbers the request carries.
    int type;
    int level;
    std::vector<std::string> words;  // the words after level and type
    std::vector<std::string> path;   // expected, root included
};

// Built once on the first call and shared by both tests; the paths of 4.0 and 5.x rows start at
// "pmi", and those of 3.5 rows start at "epm".
inline const std::vector<SetILCase>& setILCases() {
    // As an example, V50OneServlet (type 4, level 3, words app1 and s1) expects
    // pmi/webAppModule/app1/webAppModule.servlets/s1. V50WLMKeepsEmptyName is the row whose empty
    // word stays in the path as an element. V50TransactionsIgnoreContainer drops its word "c1"
    // altogether.
    static const std::vector<SetILCase> cases = {
        // 5.x
        {"V50ServletOneWebApp", 50, 4, 7, {"app1", ""}, {"pmi", "webAppModule", "app1"}},
        {"V50ServletWholeModule", 50, 4, 7, {"", "s1"}, {"pmi", "webAppModule"}},
        {"V50OneServlet", 50, 4, 3, {"app1", "s1"}, {"pmi", "webAppModule", "app1", "webAppModule.servlets", "s1"}},
        {"V50BeanMethod", 50, 8, 7, {"c1", "b1", "m1"}, {"pmi", "beanModule", "b1", "beanModule.methods", "m1"}},
        {"V50BeanMethodsOfBean", 50, 8, 7, {"c1", "b1", ""}, {"pmi", "beanModule", "b1", "beanModule.methods"}},
        {"V50BeanMethodsAll", 50, 8, 1, {"c1", "", "m1"}, {"pmi", "beanModule"}},
        {"V50TemplateNamedAsGroup", 50, 14, 3, {"cacheModule.template"}, {"pmi", "cacheModule", "cacheModule.template"}},
        {"V50OneTemplate", 50, 14, 3, {"t1"}, {"pmi", "cacheModule", "cacheModule.template", "t1"}},
        {"V50CacheModule", 50, 14, 3, {""}, {"pmi", "cacheModule"}},
        {"V50InterceptorNamedAsGroup", 50, 16, 1, {"orbPerfModule.interceptors"}, {"pmi", "orbPerfModule", "orbPerfModule.interceptors"}},
        {"V50OneInterceptor", 50, 16, 1, {"i1"}, {"pmi", "orbPerfModule", "orbPerfModule.interceptors", "i1"}},
        {"V50All", 50, 9, 15, {}, {"pmi"}},
        {"V50OneThreadPool", 50, 11, 7, {"tp1"}, {"pmi", "threadPoolModule", "tp1"}},
        {"V50WLMKeepsEmptyName", 50, 17, 1, {""}, {"pmi", "wlmModule", ""}},
        {"V50J2CFactory", 50, 15, 0, {"cf1"}, {"pmi", "j2cModule", "cf1"}},
        {"V50WebAppSessions", 50, 18, 3, {"app1"}, {"pmi", "servletSessionsModule", "app1"}},
        {"V50TransactionsIgnoreContainer", 50, 5, 3, {"c1"}, {"pmi", "transactionModule"}},
        {"V50DataSource", 50, 3, 7, {"jdbc/Orders"}, {"pmi", "connectionPoolModule", "jdbc/Orders"}},
        {"V50ORBThreadPool", 50, 1, 7, {}, {"pmi", "threadPoolModule", "ORB.thread.pool"}},
        {"V50WebContainerPool", 50, 12, 7, {}, {"pmi", "threadPoolModule", "Servlet.Engine.Transports"}},
        // 4.0
        {"V40WebAppServletsWithoutApp", 40, 13, 3, {""}, {"pmi", "webAppModule", "", "webAppModule.servlets"}},
        {"V40ThreadPoolsModuleOnly", 40, 11, 3, {}, {"pmi", "threadPoolModule"}},
        {"V40ObjectPoolOfBean", 40, 6, 3, {"c1", "b1"}, {"pmi", "beanModule", "b1"}},
        {"V40JVMRuntime", 40, 10, 1, {}, {"pmi", "jvmRuntimeModule"}},
        {"V40All", 40, 9, 7, {}, {"pmi"}},
        // 3.5
        {"V35BeanMethods", 35, 8, 7, {"c1", "b1"}, {"epm", "beanMethodData", "c1", "b1"}},
        {"V35ServletWithoutVirtualHost", 35, 4, 7, {"", "app1", "s1"}, {"epm", "servletEngine"}},
        {"V35OneServlet", 35, 4, 7, {"vh1", "app1", "s1"}, {"epm", "servletEngine", "vh1", "app1", "s1"}},
        {"V35Sessions", 35, 2, 1, {}, {"epm", "servletEngine", "sessions"}},
        {"V35ObjectPoolsOfContainer", 35, 6, 1, {"c1", ""}, {"epm", "objectPools", "c1"}},
        {"V35All", 35, 9, 7, {}, {"epm"}},
    };
    return cases;
}
