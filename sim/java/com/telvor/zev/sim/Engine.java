package com.telvor.zev.sim;

import java.io.FileOutputStream;
import java.io.IOException;
import java.net.InetAddress;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Function;
import java.util.function.Supplier;
import java.util.regex.Pattern;

/**
 * What every client family has in common: it journals each call, applies the scenario's rule for
 * it, and otherwise lets the simulated cell answer. The families only differ in their class
 * names, so each hands in how to make its client exception and its sample set.
 */
public final class Engine {
    /** Makes the family's client exception. */
    public interface Faults {
        ClientException make(int id, int status, String[] vars);
    }

    /** Makes the family's sample set from rows already joined with the delimiter. */
    public interface Wrap {
        ClientSample wrap(String[] rows, int type);
    }

    private enum Kind { SET, LIST, STRING, INT, BOOL, VOID, OBJECT }

    private final String family;
    private final Faults faults;
    private final Wrap wrap;
    private final Cell cell;
    private final String node;
    private volatile char delimiter = '\n';

    /** familyCode is 35, 40, 50, 60 or 61; family the name written to the journal. */
    public Engine(String family, int familyCode, String node, Faults faults, Wrap wrap) {
        this.family = family;
        this.faults = faults;
        this.wrap = wrap;
        this.cell = Cell.get(familyCode);
        this.node = node;
    }

    public Cell cell() {
        return cell;
    }

    /** A call that goes through the scenario with no client object yet (static methods). */
    public static Object staticCall(String family, Faults faults, String method, Supplier<Object> answer,
                                    Object... args) {
        Journal.record(family, method, args);
        Scenario.Rule rule = Scenario.match(method, subjectOf(args));
        return apply(rule, faults, null, '\n', Kind.OBJECT, 0, answer, null);
    }

    /** Waits until the file exists, a minute at most, so a test that never releases the call still ends. */
    private static void awaitFile(String path) {
        long end = System.nanoTime() + 60_000_000_000L;
        while (!Files.exists(Paths.get(path)) && System.nanoTime() < end) {
            try {
                Thread.sleep(5);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                return;
            }
        }
    }

    private static String subjectOf(Object[] args) {
        for (Object a : args) {
            if (a instanceof String) {
                return (String) a;
            }
        }
        return null;
    }

    private Object call(String method, Kind kind, int type, Supplier<Object> answer, Object... args) {
        Journal.record(family, method, args);
        Scenario.Rule rule = Scenario.match(method, subjectOf(args));
        String server = subjectOf(args);
        return apply(rule, faults, wrap, delimiter, kind, type, () -> {
            try {
                return answer.get();
            } catch (Fault f) {
                throw sneaky(faults.make(f.id, f.status, f.vars));
            }
        }, spec -> listElement(spec, server));
    }

    private static Object apply(Scenario.Rule rule, Faults faults, Wrap wrap, char delimiter, Kind kind,
                                int type, Supplier<Object> answer, Function<String, Object> setElement) {
        if (rule == null) {
            return answer.get();
        }
        if (rule.awaitPath != null) {
            awaitFile(rule.awaitPath);
        }
        if (rule.delayMs > 0) {
            try {
                Thread.sleep(rule.delayMs);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
        switch (rule.action) {
            case NULL:
                return null;
            case EMPTY:
                return kind == Kind.SET ? wrap.wrap(new String[0], type) : answer.get();
            case THROW:
                throw sneaky(faults.make(rule.faultId, rule.faultStatus, rule.vars.toArray(new String[0])));
            case FOREIGN:
                throw new IllegalStateException(rule.text);
            case ROWS:
                if (kind == Kind.SET || kind == Kind.LIST) {
                    String[] rows = new String[rule.rows.size()];
                    for (int i = 0; i < rows.length; i++) {
                        rows[i] = rule.rows.get(i).replace('\n', delimiter);
                    }
                    Object set = wrap.wrap(rows, rule.type != 0 ? rule.type : type);
                    if (kind == Kind.SET) {
                        return set;
                    }
                    ArrayList<Object> list = new ArrayList<>();
                    list.add(set);
                    return list;
                }
                return answer.get();
            case TEXT:
                return kind == Kind.STRING || kind == Kind.OBJECT ? rule.text : answer.get();
            case INT:
                return kind == Kind.INT || kind == Kind.OBJECT ? (Object) rule.intValue : answer.get();
            case BOOL:
                return kind == Kind.BOOL || kind == Kind.OBJECT ? (Object) rule.boolValue : answer.get();
            case LIST:
                if (kind != Kind.LIST) {
                    return answer.get();
                }
                ArrayList<Object> list = new ArrayList<>();
                for (String e : rule.elements) {
                    if (Scenario.NONSTRING.equals(e)) {
                        list.add(Integer.valueOf(42));
                    } else if (e != null && e.startsWith(Scenario.SET_ELEMENT) && setElement != null) {
                        list.add(setElement.apply(e.substring(Scenario.SET_ELEMENT.length())));
                    } else {
                        list.add(e);
                    }
                }
                return list;
            default:
                return answer.get();
        }
    }

    @SuppressWarnings("unchecked")
    private static <T extends Throwable> RuntimeException sneaky(Throwable t) throws T {
        throw (T) t;
    }

    private Object wrapSample(Cell.Sample s, int type) {
        String[] rows = new String[s.rows.size()];
        for (int i = 0; i < rows.length; i++) {
            rows[i] = String.join(String.valueOf(delimiter), s.rows.get(i));
        }
        return wrap.wrap(rows, type);
    }

    /** A takeSamples element of the scenario: "set METHOD [type N]" or "throw ID STATUS [VAR...]". */
    private Object listElement(String spec, String server) {
        List<String> w = Scenario.words(spec);
        if (w.get(0).equals("throw")) {
            ClientSample set = wrap.wrap(new String[0], 0);
            set.failWith(faults.make(Integer.parseInt(w.get(1)), Integer.parseInt(w.get(2)),
                    w.subList(3, w.size()).toArray(new String[0])));
            return set;
        }
        Cell.Sample s = cell.data(w.get(1), server);
        int type = w.size() > 3 && w.get(2).equals("type") ? Integer.parseInt(w.get(3)) : s.type;
        return wrapSample(s, type);
    }

    // ---- the client's operations ----

    /** The static factory: the family's client on this engine, or null when a rule says so. */
    public <C extends Client> C factory(Function<Engine, C> client, String method, Object... args) {
        return call(method, Kind.OBJECT, 0, () -> Boolean.TRUE, args) != null ? client.apply(this) : null;
    }

    /** The optional static log-file method: opens the Java trace log for appending. */
    public static boolean setLogFile(String family, Faults faults, String path) {
        Object r = staticCall(family, faults, "setTAV6LogFile", () -> {
            if (path == null) {
                return Boolean.FALSE;
            }
            try (FileOutputStream out = new FileOutputStream(path, true)) {
                out.write(("zev.standin " + family + " client trace log opened\n").getBytes(StandardCharsets.UTF_8));
                return Boolean.TRUE;
            } catch (IOException e) {
                return Boolean.FALSE;
            }
        }, path);
        return r instanceof Boolean && (Boolean) r;
    }

    public void setDelimiter(char c) {
        call("setDelimiter", Kind.VOID, 0, () -> null, c);
        delimiter = c;
    }

    public String localHostName() {
        return (String) call("getLocalHostName", Kind.STRING, 0, () -> {
            if (node != null && !node.isEmpty()) {
                return node;
            }
            try {
                String h = InetAddress.getLocalHost().getHostName();
                int dot = h.indexOf('.');
                return dot > 0 ? h.substring(0, dot) : h;
            } catch (IOException e) {
                return "localhost";
            }
        });
    }

    public Object wasInstances() {
        return call("getWASInstances", Kind.SET, 0, () -> wrapSample(cell.statusRows(null), 0));
    }

    public Object pingWASInstances(String server) {
        return call("pingWASInstances", Kind.SET, 0, () -> wrapSample(cell.statusRows(server), 0), server);
    }

    public Object adminServer() {
        return call("getAdminServer", Kind.SET, 0, () -> wrapSample(cell.adminRows(), 0));
    }

    public void nameSpaces(String method, String server) {
        call(method, Kind.VOID, 0, () -> null, server);
    }

    public void setInstruLevel(String server, String[] path, int level) {
        call("setInstruLevel", Kind.VOID, 0, () -> {
            cell.setLevel(server, path, level);
            return null;
        }, server, path, level);
    }

    public String instrumentationLevels(String server) {
        return (String) call("getInstrumentationLevels", Kind.STRING, 0, () -> cell.levelsText(server), server);
    }

    @SuppressWarnings("unchecked")
    public ArrayList<Object> takeSamples(String server) {
        return (ArrayList<Object>) call("takeSamples", Kind.LIST, 0, () -> {
            ArrayList<Object> list = new ArrayList<>();
            for (Cell.Sample s : cell.allData(server)) {
                if (!s.rows.isEmpty()) {
                    list.add(wrapSample(s, s.type));
                }
            }
            return list;
        }, server);
    }

    public void plain(String method, Object... args) {
        call(method, Kind.VOID, 0, () -> null, args);
    }

    public Object data(String method, String server, String... names) {
        Object[] args = new Object[names.length + 1];
        args[0] = server;
        System.arraycopy(names, 0, args, 1, names.length);
        int type = cell.typeOf(method);
        return call(method, Kind.SET, type, () -> {
            Cell.Sample s = cell.data(method, server, names);
            return wrapSample(s, s.type);
        }, args);
    }

    @SuppressWarnings("unchecked")
    public List<Object> restartApps(String server, String node, String masks) {
        return (List<Object>) call("restartApps", Kind.LIST, 0, () -> {
            if (cell.find(server) == null) {
                throw new Fault(Fault.INVALID_RESOURCE, 1, String.valueOf(server));
            }
            ArrayList<Object> out = new ArrayList<>();
            for (String app : cell.applications()) {
                if (matches(masks, app)) {
                    out.add(app);
                }
            }
            return out;
        }, server, node, masks);
    }

    /** Comma-separated masks with "*" and "?", exact case. */
    static boolean matches(String masks, String name) {
        if (masks == null) {
            return false;
        }
        for (String mask : masks.split(",+")) {
            if (mask.isEmpty()) {
                continue;
            }
            StringBuilder re = new StringBuilder();
            for (char c : mask.toCharArray()) {
                re.append(c == '*' ? ".*" : c == '?' ? "." : Pattern.quote(String.valueOf(c)));
            }
            if (Pattern.matches(re.toString(), name)) {
                return true;
            }
        }
        return false;
    }

    public int setupJVMConfig(String was, String home, String parms, String ctl, String lib, String jars) {
        return (Integer) call("setupJVMConfig", Kind.INT, 0, () -> 0, was, home, parms, ctl, lib, jars);
    }

    public int processConfigRequest(String server, boolean wla, boolean verboseGC) {
        return (Integer) call("processConfigRequest", Kind.INT, 0, () -> {
            if (cell.find(server) == null) {
                throw new Fault(Fault.INVALID_RESOURCE, 1, String.valueOf(server));
            }
            return 0;
        }, server, wla, verboseGC);
    }
}
