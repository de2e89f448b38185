package com.telvor.zev.sim;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The simulated cell: two application servers (server1, server2) and the administrative server
 * (or node agent), with their state, their PMI resources and instrumentation levels.
 *
 * The start and stop scripts of the installation tree write the state file (one line per server:
 * name, status, process id, start time in Java milliseconds, and "own" when the process is the
 * server's own, its data-collector stand-in); every answer reads it again, so a script's change
 * shows in the next discovery or ping. A running server whose own process has ended (a crash, a
 * kill) is reported stopped, as a real cell reports it. A server that the state file names but
 * the cell does not know joins the cell. Once the file exists it is the cell's whole record of
 * its application servers: one it does not name has never been started there and is reported
 * stopped with process id 0 (without the file, as before any script ran, both run). A file that is
 * there but cannot be read for a moment keeps the servers the cell last read from it. The file is
 * the system property "zev.standin.state", else logs/zevsim.state below the instance directory
 * (6.x) or the installation directory.
 */
public final class Cell {
    public static final String STATE_PROPERTY = "zev.standin.state";
    public static final int RUNNING = 3;
    public static final int STOPPED = 5;

    /** PMI modules whose levels the cell keeps (names of clients 4.0 and later). */
    static final String[] MODULES = {
        "servletSessionsModule", "orbPerfModule", "orbPerfModule.interceptors", "transactionModule",
        "cacheModule", "jvmRuntimeModule", "threadPoolModule", "cacheModule.template", "webAppModule",
        "beanModule", "connectionPoolModule", "j2cModule", "wlmModule",
    };

    /** Modules of the 3.5 PMI tree ("epm" root) and the module of later clients each stands for. */
    static final Map<String, String> EPM_MODULES = new LinkedHashMap<>();

    static {
        EPM_MODULES.put("orbThreadPool", "threadPoolModule");
        EPM_MODULES.put("servletEngine", "webAppModule");
        EPM_MODULES.put("connectionMgr", "connectionPoolModule");
        EPM_MODULES.put("transactionData", "transactionModule");
        EPM_MODULES.put("objectPools", "beanModule");
        EPM_MODULES.put("beanData", "beanModule");
        EPM_MODULES.put("beanMethodData", "beanModule");
    }

    public static final class Server {
        public String name;
        public int status = RUNNING;
        public long pid;
        public long startTime;
        public String cluster = "";
        public int type = 1;
        public double load = 1.0;
    }

    /** One sample set: its type and its rows, each row a list of keyword=value lines. */
    public static final class Sample {
        public final int type;
        public final List<List<String>> rows = new ArrayList<>();

        Sample(int type) {
            this.type = type;
        }
    }

    private static Cell instance;

    private final int family;
    private final long created = System.currentTimeMillis();
    private final Map<String, Map<String, Integer>> levels = new LinkedHashMap<>();
    /** The state file's lines as last read; null before a read or once the file is gone. */
    private List<String> lastState;

    private Cell(int family) {
        this.family = family;
    }

    /** The cell of this JVM; family is 35, 40, 50, 60 or 61. */
    public static synchronized Cell get(int family) {
        if (instance == null) {
            instance = new Cell(family);
        }
        return instance;
    }

    public int family() {
        return family;
    }

    static String washome() {
        return System.getProperty("com.telvor.zev.washome", "");
    }

    static String wasinstance() {
        return System.getProperty("com.telvor.zev.wasinstance", "");
    }

    /** Root of the tree whose scripts start and stop this family's servers. */
    String root() {
        if (family >= 60 && !wasinstance().isEmpty()) {
            return wasinstance();
        }
        return washome();
    }

    Path stateFile() {
        String p = System.getProperty(STATE_PROPERTY);
        if (p != null && !p.isEmpty()) {
            return Paths.get(p);
        }
        if (root().isEmpty()) {
            return null;
        }
        return Paths.get(root(), "logs", "zevsim.state");
    }

    String adminName() {
        return family <= 40 ? "AdminServer" : "nodeagent";
    }

    private Server builtIn(String name) {
        Server s = new Server();
        s.name = name;
        ProcessHandle self = ProcessHandle.current();
        switch (name) {
            case "server1":
                s.pid = self.pid();
                s.startTime = created - 3_600_000L;
                break;
            case "server2":
                s.pid = self.parent().map(ProcessHandle::pid).orElse(self.pid());
                s.startTime = created - 1_800_000L;
                s.cluster = family == 35 ? "" : "ShopCluster";
                s.load = 0.6;
                break;
            default:
                s.pid = self.pid();
                s.startTime = created - 7_200_000L;
                s.type = 2;
                break;
        }
        return s;
    }

    /** Every server, the administrative one included, with the state file applied. */
    private synchronized Map<String, Server> all() {
        return withState(null);
    }

    /**
     * The servers with the state file applied: all of them when only is null, else the one so
     * named alone (absent when the cell does not know it). A data answer asks for one server, and
     * a cell of many servers answers it without making every other one.
     */
    private synchronized Map<String, Server> withState(String only) {
        Map<String, Server> out = new LinkedHashMap<>();
        for (String n : new String[] {"server1", "server2", adminName()}) {
            if (only == null || only.equals(n)) {
                out.put(n, builtIn(n));
            }
        }
        Path state = stateFile();
        if (state == null) {
            return out;
        }
        List<String> lines;
        try {
            lines = Files.readAllLines(state, StandardCharsets.UTF_8);
            lastState = lines;
        } catch (NoSuchFileException e) {
            lastState = null;
            return out;
        } catch (IOException | SecurityException e) {
            // A file that is there but cannot be read now (no descriptor left, say) has not
            // changed the cell: it answers the servers it last read, not its built-in ones.
            if (lastState == null) {
                return out;
            }
            lines = lastState;
        }
        Set<String> recorded = new HashSet<>();
        for (String line : lines) {
            String stripped = line.strip();
            if (only != null && !stripped.startsWith(only)) {
                continue;
            }
            String[] f = stripped.split("\\s+");
            if (f.length < 4 || f[0].startsWith("#") || (only != null && !f[0].equals(only))) {
                continue;
            }
            recorded.add(f[0]);
            Server s = out.get(f[0]);
            if (s == null) {
                s = builtIn("server1");
                s.name = f[0];
                s.cluster = "";
                out.put(f[0], s);
            }
            try {
                s.status = Integer.parseInt(f[1]);
                s.pid = Long.parseLong(f[2]);
                s.startTime = Long.parseLong(f[3]);
            } catch (NumberFormatException e) {
                // A line the scripts did not write: keep what the cell knew.
            }
            if (s.status == RUNNING && f.length >= 5 && f[4].equals(OWN_PROCESS) && !ownProcessRuns(s)) {
                s.status = STOPPED;
            }
        }
        // Once the scripts keep the cell's record, an application server they have not started
        // here has not run: stopped, with no process.
        for (Server s : out.values()) {
            if (!s.name.equals(adminName()) && !recorded.contains(s.name)) {
                s.status = STOPPED;
            }
        }
        return out;
    }

    /** Marks a state-file line whose process id is the server's own process. */
    static final String OWN_PROCESS = "own";

    static boolean ownProcessRuns(Server s) {
        return ownProcessRuns("/proc", s.pid, s.name);
    }

    /**
     * Whether the server's own process still runs, as the process folder below {@code proc}
     * tells: its process id names a live process that is this server's stand-in (not another
     * process that took the id over). Only an absent process, or one whose command line is empty
     * (it has ended and is not reaped yet), has ended. A command line that cannot be read (a
     * process of another user, /proc mounted with hidepid) says nothing of the process: it runs.
     */
    static boolean ownProcessRuns(String proc, long pid, String server) {
        byte[] line;
        try {
            line = Files.readAllBytes(Paths.get(proc, Long.toString(pid), "cmdline"));
        } catch (NoSuchFileException e) {
            return false;
        } catch (IOException | SecurityException e) {
            return true;
        }
        if (line.length == 0) {
            return false;
        }
        List<String> words = Arrays.asList(new String(line, StandardCharsets.UTF_8).split("\0"));
        return words.contains("com.telvor.zev.collector.Main") && words.contains("-Dzev.collector.server=" + server);
    }

    public List<Server> servers() {
        List<Server> out = new ArrayList<>(all().values());
        out.removeIf(s -> s.name.equals(adminName()));
        return out;
    }

    public Server find(String name) {
        if (name == null || name.equals(adminName())) {
            return null;
        }
        return withState(name).get(name);
    }

    public Server admin() {
        return withState(adminName()).get(adminName());
    }

    /** Log file of a server: "out", "err" or "gc". */
    String logFile(Server s, String which) {
        String base = family >= 60 && !wasinstance().isEmpty() ? wasinstance() : washome();
        if (family <= 40) {
            return base + "/logs/" + s.name + ("out".equals(which) ? "_stdout.log" : "_stderr.log");
        }
        String file = "out".equals(which) ? "SystemOut.log" : "err".equals(which) ? "SystemErr.log" : "native_stderr.log";
        return base + "/logs/" + s.name + "/" + file;
    }

    public List<String> statusRow(Server s) {
        List<String> row = new ArrayList<>();
        row.add("instanceName=" + s.name);
        row.add("processId=" + (s.status == RUNNING ? s.pid : 0));
        row.add("currentStatus=" + s.status);
        row.add("stdoutFileName=" + logFile(s, "out"));
        row.add("stderrFileName=" + logFile(s, "err"));
        if (family >= 50) {
            row.add("verboseGCFileName=" + (s.type == 1 ? logFile(s, "gc") : "uninitialized"));
        }
        if (!s.cluster.isEmpty()) {
            row.add("clusterName=" + s.cluster);
        }
        row.add("startTime=" + s.startTime);
        row.add("type=" + s.type);
        return row;
    }

    public Sample statusRows(String serverOrNull) {
        Sample out = new Sample(0);
        for (Server s : servers()) {
            if (serverOrNull == null || serverOrNull.isEmpty() || s.name.equals(serverOrNull)) {
                out.rows.add(statusRow(s));
            }
        }
        return out;
    }

    public Sample adminRows() {
        Sample out = new Sample(0);
        out.rows.add(statusRow(admin()));
        return out;
    }

    // ---- instrumentation levels ----

    private Map<String, Integer> levelsOf(String server) {
        return levels.computeIfAbsent(server, n -> {
            Map<String, Integer> m = new LinkedHashMap<>();
            for (String mod : MODULES) {
                m.put(mod, n.equals("server1") ? 3 : 1);
            }
            return m;
        });
    }

    synchronized int level(String server, String module) {
        Integer v = levelsOf(server).get(module);
        return v == null ? 0 : v;
    }

    /** Sets the level of the module that the PMI path names; the whole tree for a bare root. */
    public synchronized void setLevel(String server, String[] path, int level) {
        Server s = find(server);
        if (s == null) {
            throw new Fault(Fault.INVALID_RESOURCE, 1, String.valueOf(server));
        }
        String root = family == 35 ? "epm" : "pmi";
        if (path == null || path.length == 0 || !root.equals(path[0])) {
            throw new Fault(Fault.INVALID_RESOURCE, 1, Journal.format(path));
        }
        Map<String, Integer> m = levelsOf(server);
        if (path.length == 1) {
            m.replaceAll((k, v) -> level);
            return;
        }
        String module = path[1];
        if (family == 35) {
            if ("servletEngine".equals(module) && path.length > 2 && "sessions".equals(path[2])) {
                module = "servletSessionsModule";
            } else {
                module = EPM_MODULES.get(module);
            }
        }
        if (module == null || !m.containsKey(module)) {
            throw new Fault(Fault.INVALID_RESOURCE, 1, path[1]);
        }
        m.put(module, level);
    }

    public synchronized String levelsText(String serverOrNull) {
        StringBuilder b = new StringBuilder();
        for (Server s : servers()) {
            if (serverOrNull != null && !serverOrNull.isEmpty() && !s.name.equals(serverOrNull)) {
                continue;
            }
            if (b.length() > 0) {
                b.append(';');
            }
            b.append("appserver=").append(s.name);
            for (Map.Entry<String, Integer> e : levelsOf(s.name).entrySet()) {
                b.append(';').append(e.getKey()).append('=').append(e.getValue());
            }
        }
        return b.toString();
    }

    // ---- PMI data ----

    private static Map<String, String> res(String... kv) {
        Map<String, String> m = new LinkedHashMap<>();
        for (int i = 0; i + 1 < kv.length; i += 2) {
            m.put(kv[i], kv[i + 1]);
        }
        return m;
    }

    private static final List<Map<String, String>> CONTAINERS = Arrays.asList(
        res("cont", "ShopEJBContainer"), res("cont", "AdminEJBContainer"));
    private static final List<Map<String, String>> BEANS = Arrays.asList(
        res("cont", "ShopEJBContainer", "bean", "CartBean"),
        res("cont", "ShopEJBContainer", "bean", "CatalogBean"),
        res("cont", "AdminEJBContainer", "bean", "UserBean"));
    private static final List<Map<String, String>> METHODS = Arrays.asList(
        res("cont", "ShopEJBContainer", "bean", "CartBean", "method", "addItem"),
        res("cont", "ShopEJBContainer", "bean", "CartBean", "method", "checkout"),
        res("cont", "ShopEJBContainer", "bean", "CatalogBean", "method", "findByPrimaryKey"),
        res("cont", "AdminEJBContainer", "bean", "UserBean", "method", "login"));
    private static final List<Map<String, String>> DATASOURCES = Arrays.asList(
        res("ds", "jdbc/ShopDS"), res("ds", "jdbc/AdminDS"));
    private static final List<Map<String, String>> APPS = Arrays.asList(
        res("vhost", "default_host", "app", "ShopWeb"), res("vhost", "admin_host", "app", "AdminWeb"));
    private static final List<Map<String, String>> SERVLETS = Arrays.asList(
        res("vhost", "default_host", "app", "ShopWeb", "servlet", "CartServlet", "jsp", "", "isjsp", "0"),
        res("vhost", "default_host", "app", "ShopWeb", "servlet", "JSP Processor", "jsp", "/cart.jsp", "isjsp", "1"),
        res("vhost", "admin_host", "app", "AdminWeb", "servlet", "AdminServlet", "jsp", "", "isjsp", "0"));
    private static final List<Map<String, String>> CACHES = Arrays.asList(res("cache", "baseCache"));
    private static final List<Map<String, String>> TEMPLATES = Arrays.asList(
        res("templ", "/ShopWeb/cart.jsp"), res("templ", "/ShopWeb/catalog.jsp"));
    private static final List<Map<String, String>> FACTORIES = Arrays.asList(
        res("fact", "ShopQCF"), res("fact", "jms/OrderQueueCF"));
    private static final List<Map<String, String>> INTERCEPTORS = Arrays.asList(
        res("intpt", "TxServerInterceptor"), res("intpt", "SecurityServerInterceptor"));
    private static final List<Map<String, String>> SESSIONS = Arrays.asList(
        res("app", "ShopWeb"), res("app", "AdminWeb"));
    private static final List<Map<String, String>> THREAD_POOLS = Arrays.asList(
        res("tpool", "WebContainer"), res("tpool", "ORB.thread.pool"));
    private static final List<Map<String, String>> PER_SERVER = Arrays.asList(res());

    /** What one data method answers: sample type, template, resources and filter names. */
    private static final class DataMethod {
        final int type;
        final String[] template;
        final List<Map<String, String>> resources;
        final String[] filters;

        DataMethod(int type, String[] template, List<Map<String, String>> resources, String... filters) {
            this.type = type;
            this.template = template;
            this.resources = resources;
            this.filters = filters;
        }
    }

    private DataMethod method(String name) {
        switch (name) {
            case "getAppServerSample":
                return new DataMethod(1, family >= 50 ? Templates.APPSERVER_V5 : Templates.APPSERVER_PRE5, PER_SERVER);
            case "getContainerSample": return new DataMethod(2, Templates.CONTAINER, CONTAINERS, "cont");
            case "getTransactionSample": return new DataMethod(3, Templates.TRANSACTION, CONTAINERS, "cont");
            case "getObjectPoolSample": return new DataMethod(4, Templates.OBJECT_POOL, CONTAINERS, "cont");
            case "getEJBSample": return new DataMethod(5, Templates.EJB, BEANS, "cont", "bean");
            case "getEJBMethodSample":
                return new DataMethod(6, Templates.EJB_METHOD, METHODS, "cont", "bean", "method");
            case "getDBConnectPoolSample": return new DataMethod(7, Templates.DB_POOL, DATASOURCES, "ds");
            case "getApplicationSample":
                return family == 35 ? new DataMethod(8, Templates.WEB_APP, APPS, "vhost", "app")
                                    : new DataMethod(8, Templates.WEB_APP, APPS, "app");
            case "getServletSample":
                return family == 35 ? new DataMethod(9, Templates.SERVLET, SERVLETS, "vhost", "app", "key")
                                    : new DataMethod(9, Templates.SERVLET, SERVLETS, "app", "key");
            case "getCacheSample": return new DataMethod(67, Templates.CACHE, CACHES);
            case "getCacheTemplateSample": return new DataMethod(68, Templates.CACHE_TEMPLATE, TEMPLATES, "templ");
            case "getJ2CPoolSample": return new DataMethod(69, Templates.J2C_POOL, FACTORIES, "fact");
            case "getORBSample": return new DataMethod(70, Templates.ORB, PER_SERVER);
            case "getORBInterceptorSample":
                return new DataMethod(71, Templates.ORB_INTERCEPTOR, INTERCEPTORS, "intpt");
            case "getServletSessionsSample": return new DataMethod(72, Templates.SERVLET_SESSIONS, SESSIONS, "app");
            case "getThreadPoolSample": return new DataMethod(73, Templates.THREAD_POOL, THREAD_POOLS, "tpool");
            case "getWLMServerSample": return new DataMethod(75, Templates.WLM_SERVER, PER_SERVER);
            case "getWLMClientSample": return new DataMethod(74, Templates.WLM_CLIENT, PER_SERVER);
            default: return null;
        }
    }

    /** The sample type a data method answers with, 0 for a name that is not a data method. */
    public int typeOf(String methodName) {
        DataMethod m = method(methodName);
        return m == null ? 0 : m.type;
    }

    /** Data methods of this family, in the order takeSamples reports them. */
    public List<String> dataMethods() {
        List<String> out = new ArrayList<>(Arrays.asList("getAppServerSample", "getContainerSample",
            "getTransactionSample", "getObjectPoolSample", "getEJBSample", "getEJBMethodSample",
            "getDBConnectPoolSample", "getApplicationSample", "getServletSample"));
        if (family >= 50) {
            out.addAll(Arrays.asList("getCacheSample", "getCacheTemplateSample", "getJ2CPoolSample",
                "getORBSample", "getORBInterceptorSample", "getServletSessionsSample",
                "getThreadPoolSample", "getWLMServerSample", "getWLMClientSample"));
        }
        return out;
    }

    /**
     * Rows of a data method for a server; args are the method's arguments after the server name,
     * null meaning all. An unknown server is an invalid resource; a server that is not running
     * answers an empty set.
     */
    public Sample data(String methodName, String server, String... args) {
        return data(method(methodName), known(server), args);
    }

    /** Every data method's rows for a server, in the order takeSamples reports them. */
    public List<Sample> allData(String server) {
        Server s = known(server);
        List<Sample> out = new ArrayList<>();
        for (String m : dataMethods()) {
            out.add(data(method(m), s));
        }
        return out;
    }

    private Server known(String server) {
        Server s = find(server);
        if (s == null) {
            throw new Fault(Fault.INVALID_RESOURCE, 1, String.valueOf(server));
        }
        return s;
    }

    private Sample data(DataMethod m, Server s, String... args) {
        Sample out = new Sample(m.type);
        if (s.status != RUNNING) {
            return out;
        }
        double seconds = Math.max(0, (System.currentTimeMillis() - s.startTime) / 1000.0);
        for (Map<String, String> r : m.resources) {
            Map<String, String> vars = new LinkedHashMap<>(r);
            vars.put("server", s.name);
            vars.put("start", Long.toString(s.startTime));
            if (vars.containsKey("servlet")) {
                vars.put("key", vars.get("servlet") + vars.get("jsp"));
            }
            boolean wanted = true;
            for (int i = 0; i < m.filters.length && i < args.length; i++) {
                if (args[i] != null && !args[i].equals(vars.get(m.filters[i]))) {
                    wanted = false;
                }
            }
            if (wanted) {
                out.rows.add(fill(m.template, vars, s, seconds));
            }
        }
        return out;
    }

    private List<String> fill(String[] template, Map<String, String> vars, Server s, double seconds) {
        List<String> row = new ArrayList<>();
        double scale = s.load;
        for (String line : template) {
            int eq = line.indexOf('=');
            String keyword = line.substring(0, eq);
            String form = line.substring(eq + 1);
            String value;
            if (form.startsWith("$")) {
                value = vars.getOrDefault(form.substring(1), "");
            } else if (form.startsWith("@")) {
                value = Integer.toString(level(s.name, form.substring(1)));
            } else if (form.startsWith("c:") || form.startsWith("s:") || form.startsWith("g:")) {
                String[] p = form.split(":");
                double a = Double.parseDouble(p[1]);
                double b = Double.parseDouble(p[2]);
                if (form.startsWith("c:")) {
                    value = Long.toString((long) (a + b * seconds * scale));
                } else if (form.startsWith("s:")) {
                    long count = (long) (b * seconds * scale) + 1;
                    value = (long) (a * count) + "/" + count;
                } else {
                    value = Long.toString((long) (a + (b - a) * (0.5 + 0.5 * Math.sin(seconds / 60.0))));
                }
            } else {
                value = form;
            }
            row.add(keyword + "=" + value);
        }
        return row;
    }

    /** Enterprise applications of the cell, as the restart knows them. */
    public List<String> applications() {
        return Arrays.asList("Shop", "Admin", "My App");
    }
}
