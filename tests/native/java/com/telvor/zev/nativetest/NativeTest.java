package com.telvor.zev.nativetest;

import com.telvor.zev.workanalysis.AgentConnection;
import com.telvor.zev.workanalysis.BackgroundThread;
import com.telvor.zev.workanalysis.Collector;
import com.telvor.zev.workanalysis.Globals;
import com.telvor.zev.workanalysis.InstrumentedMethodEntry;
import com.telvor.zev.workanalysis.InstrumentedStack;
import com.telvor.zev.workanalysis.StaticConfigDataSampleSource;
import com.telvor.zev.workanalysis.TransportableData;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.TreeSet;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Drives libzevprof through a real JVM, one group of checks per run: {@code NativeTest <group>}.
 * Exits with status 1 when any check fails. The "debug" group starts a JVM of its own for the
 * given ZEV_DEBUG setting and checks what the library printed there.
 */
public final class NativeTest {
    private static int passed;
    private static final List<String> failures = new ArrayList<>();

    private NativeTest() {}

    public static void main(String[] args) throws Exception {
        if (args.length == 0) {
            throw new IllegalArgumentException("usage: NativeTest <group> [argument]");
        }
        if (!args[0].equals("debug")) {
            System.loadLibrary("zevprof");
            System.loadLibrary("zevnativeprobe");
        }
        switch (args[0]) {
            case "links": links(); break;
            case "levels": levels(); break;
            case "fixed": fixed(); break;
            case "hexdump": hexDump(); break;
            case "environment": environment(); break;
            case "environment-none": environmentNone(); break;
            case "directory": directory(args.length > 1 ? Integer.parseInt(args[1]) : 0); break;
            case "cputime": cpuTime(); break;
            case "ring": ring(); break;
            case "debug": debugParent(args[1]); break;
            case "debug-child": debugChild(); return;
            default: throw new IllegalArgumentException("unknown group " + args[0]);
        }
        for (String failure : failures) {
            System.out.println("FAILED: " + failure);
        }
        System.out.println(passed + " passed, " + failures.size() + " failed");
        System.out.flush();
        if (!failures.isEmpty()) {
            System.exit(1);
        }
    }

    private static void check(boolean condition, String what) {
        if (condition) {
            passed++;
        } else {
            failures.add(what);
        }
    }

    private static void checkEquals(Object expected, Object actual, String what) {
        check(expected == null ? actual == null : expected.equals(actual),
              what + ": expected <" + expected + "> but was <" + actual + ">");
    }

    // ---- every native binds ----

    private static final Class<?>[] COLLECTOR_CLASSES = {
        BackgroundThread.class, AgentConnection.class, TransportableData.class, Globals.class,
        Collector.class, InstrumentedMethodEntry.class, InstrumentedStack.class,
        StaticConfigDataSampleSource.class,
    };

    private static void links() {
        TreeSet<String> declared = new TreeSet<>();
        for (Class<?> c : COLLECTOR_CLASSES) {
            for (Method m : c.getDeclaredMethods()) {
                if (Modifier.isNative(m.getModifiers())) {
                    declared.add(c.getSimpleName() + "." + m.getName());
                }
            }
        }
        checkEquals(21, declared.size(), "natives declared by the collector classes");
        // One call each: the JVM binds a native at its first call and throws
        // UnsatisfiedLinkError when the library lacks it.
        List<Runnable> calls = List.of(
            () -> BackgroundThread.getCurrentASIDNative(),
            () -> BackgroundThread.getCurrentProcessIdNative(),
            () -> BackgroundThread.getStartParms(),
            () -> BackgroundThread.getCommandPromptParms(),
            () -> BackgroundThread.getCurrentAddressSpaceName(),
            () -> BackgroundThread.getCurrentAddressSpaceStartSTCKValue(),
            () -> AgentConnection.createHexDumpString(new byte[] {1}, "t"),
            () -> TransportableData.convertText("x", 1, 2),
            () -> Globals.writeToMVSConsoleNative("console"),
            () -> Globals.getNativeLibraryBuildLevel(),
            () -> Globals.testJavaCompatibleBuildLevel(1),
            () -> Globals.getWorkloadConfigurationFileNameFromProfiler(),
            () -> Globals.getCurrentWorkingDirectoryNative(),
            () -> Collector.initializeInternalTrace(1, 1),
            () -> Collector.writeToInternalTraceNative(0, "x"),
            () -> Collector.getNumBytesFreeAtLastGC(),
            () -> Collector.getTotalBytesAtLastGC(),
            () -> InstrumentedMethodEntry.getMVSTCBAddress(),
            () -> InstrumentedStack.registerWithProfilerNative(0),
            () -> InstrumentedStack.getCurrentThreadCPUTimeNative(0),
            () -> StaticConfigDataSampleSource.getEnvVars());
        checkEquals(declared.size(), calls.size(), "every declared native is called");
        for (int i = 0; i < calls.size(); i++) {
            try {
                calls.get(i).run();
                passed++;
            } catch (UnsatisfiedLinkError e) {
                failures.add("native " + i + " not found: " + e.getMessage());
            }
        }
    }

    // ---- build levels and fixed answers ----

    private static void levels() {
        checkEquals(1304155, Globals.getNativeLibraryBuildLevel(), "library build level");
        int[] levels = {Integer.MIN_VALUE, -1, 0, 1203317, 1203318, 1203319, 1304155, Integer.MAX_VALUE};
        boolean[] accepted = {false, false, false, false, true, true, true, true};
        for (int i = 0; i < levels.length; i++) {
            checkEquals(accepted[i], Globals.testJavaCompatibleBuildLevel(levels[i]),
                        "collector build level " + levels[i]);
        }
    }

    private static void fixed() {
        checkEquals(0, BackgroundThread.getCurrentASIDNative(), "ASID");
        checkEquals(null, BackgroundThread.getStartParms(), "start parameters");
        checkEquals(null, BackgroundThread.getCommandPromptParms(), "command prompt parameters");
        checkEquals(null, BackgroundThread.getCurrentAddressSpaceName(), "address space name");
        checkEquals(0, BackgroundThread.getCurrentAddressSpaceStartSTCKValue(), "address space start");
        checkEquals(null, Globals.getWorkloadConfigurationFileNameFromProfiler(), "workload file");
        checkEquals(-1L, Collector.getNumBytesFreeAtLastGC(), "bytes free at last GC");
        checkEquals(-1L, Collector.getTotalBytesAtLastGC(), "total bytes at last GC");
        checkEquals(0L, InstrumentedMethodEntry.getMVSTCBAddress(), "TCB address");
        Object text = new StringBuilder("abc");
        check(TransportableData.convertText(text, 7, -7) == text, "convertText hands back its argument");
        check(TransportableData.convertText(null, 0, 0) == null, "convertText of null");
        Globals.writeToMVSConsoleNative("to the console");
        Globals.writeToMVSConsoleNative(null);
        passed++;
        checkEquals((int) ProcessHandle.current().pid(), BackgroundThread.getCurrentProcessIdNative(),
                    "process id");
    }

    // ---- hex dump ----

    /** An expected 59-character data line: offset and hex part, then the character part. */
    private static String line(String offsetAndHex, String chars) {
        StringBuilder b = new StringBuilder(offsetAndHex);
        while (b.length() < 41) b.append(' ');
        b.append('*').append(chars);
        while (b.length() < 58) b.append(' ');
        return b.append('*').toString();
    }

    private static byte[] bytes(int... values) {
        byte[] b = new byte[values.length];
        for (int i = 0; i < values.length; i++) b[i] = (byte) values[i];
        return b;
    }

    private static final Pattern TITLE = Pattern.compile("(.*)   @[0-9A-F]+");

    private static void hexDump() {
        byte[] sixteen = new byte[16];
        for (int i = 0; i < 16; i++) sixteen[i] = (byte) (0x1E + i);
        String[] lines = AgentConnection.createHexDumpString(sixteen, "Sixteen");
        checkEquals(2, lines.length, "16 bytes: elements");
        checkEquals(String.class, lines.getClass().getComponentType(), "element class");
        Matcher title = TITLE.matcher(lines[0]);
        check(title.matches() && title.group(1).equals("Sixteen"), "title line: " + lines[0]);
        checkEquals(line("0000-1E1F2021 22232425 26272829 2A2B2C2D ", ".. !\"#$%%&'()*+,"), lines[1],
                    "16 bytes: data line");
        checkEquals(59, lines[1].length(), "data line width without its line end");

        byte[] seventeen = bytes(0x00, 0x0A, 0x1F, 0x20, 0x25, 0x41, 0x7E, 0x7F,
                                 0x80, 0xFF, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x7F);
        lines = AgentConnection.createHexDumpString(seventeen, "Seventeen");
        checkEquals(3, lines.length, "17 bytes: elements");
        checkEquals(line("0000-000A1F20 25417E7F 80FF3031 32333435 ", "... %%A~...01234"), lines[1],
                    "17 bytes: first data line");
        checkEquals(line("0010-7F", "."), lines[2], "17 bytes: tail line");

        lines = AgentConnection.createHexDumpString(bytes(0x41, 0x42, 0x25, 0x0A, 0x00), "Example");
        checkEquals(2, lines.length, "worked example: elements");
        checkEquals(line("0000-4142250A 00", "AB%%.."), lines[1], "worked example: data line");

        byte[] percents = new byte[40];
        Arrays.fill(percents, (byte) '%');
        lines = AgentConnection.createHexDumpString(percents, "%s%n%x");
        checkEquals(4, lines.length, "percent dump: elements");
        title = TITLE.matcher(lines[0]);
        check(title.matches() && title.group(1).equals("%s%n%x"), "title taken as text: " + lines[0]);
        for (int i = 1; i < lines.length; i++) {
            checkEquals(59, lines[i].length(), "percent dump line " + i + " width");
        }
        checkEquals(line("0020-25252525 25252525", "%%%%%%%%%%%%%%%%"), lines[3], "percent tail line");

        lines = AgentConnection.createHexDumpString(bytes(0x41), "Gr\u00fc\u00dfe \u20ac");
        title = TITLE.matcher(lines[0]);
        check(title.matches() && title.group(1).equals("Gr\u00fc\u00dfe \u20ac"), "non-ASCII title kept");

        lines = AgentConnection.createHexDumpString(new byte[0], "Empty");
        check(lines != null && lines.length == 1 && lines[0].isEmpty(),
              "empty array gives one empty line: " + Arrays.toString(lines));
        check(AgentConnection.createHexDumpString(null, "Null") == null, "null array gives null");
        lines = AgentConnection.createHexDumpString(bytes(0x30, 0x31), null);
        check(lines != null && lines.length == 1 && lines[0].equals(line("0000-3031", "01")),
              "null title gives the data lines alone: " + Arrays.toString(lines));
    }

    // ---- environment, directory, process id ----

    private static List<String> initialEnvironment() throws IOException {
        byte[] raw = Files.readAllBytes(Path.of("/proc/self/environ"));
        List<String> entries = new ArrayList<>();
        int start = 0;
        for (int i = 0; i < raw.length; i++) {
            if (raw[i] == 0) {
                entries.add(new String(raw, start, i - start, StandardCharsets.UTF_8));
                start = i + 1;
            }
        }
        return entries;
    }

    private static void setEnv(String name, byte[] value) {
        checkEquals(0, Probe.setEnvironment(name.getBytes(StandardCharsets.US_ASCII), value),
                    "setenv " + name);
    }

    private static void environment() throws IOException {
        List<String> expected = initialEnvironment();
        String[] env = StaticConfigDataSampleSource.getEnvVars();
        checkEquals(expected, Arrays.asList(env), "environment as the process started with it");
        checkEquals(String.class, env.getClass().getComponentType(), "element class");
        for (Map.Entry<String, String> e : System.getenv().entrySet()) {
            check(Arrays.asList(env).contains(e.getKey() + "=" + e.getValue()),
                  "JVM's view has " + e.getKey());
        }

        // Entries the host adds go to the end, in order; odd values arrive exactly, bytes
        // that are not UTF-8 as Latin-1 characters.
        setEnv("ZEV_EQUALS", "a=b=c".getBytes(StandardCharsets.US_ASCII));
        setEnv("ZEV_EMPTY", new byte[0]);
        setEnv("ZEV_BYTES", bytes(0xFF, 'a', 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 0xC3));
        int bulk = 600;
        for (int i = 0; i < bulk; i++) {
            setEnv("ZEV_BULK_" + i, ("value " + i).getBytes(StandardCharsets.US_ASCII));
        }
        env = StaticConfigDataSampleSource.getEnvVars();
        int n = expected.size();
        checkEquals(n + 3 + bulk, env.length, "entries after additions");
        checkEquals(expected, Arrays.asList(env).subList(0, n), "earlier entries unchanged");
        checkEquals("ZEV_EQUALS=a=b=c", env[n], "value holding '='");
        checkEquals("ZEV_EMPTY=", env[n + 1], "empty value");
        checkEquals("ZEV_BYTES=\u00ffa\u00e9\ud83d\ude00\u00c3", env[n + 2], "non-UTF-8 bytes");
        checkEquals("ZEV_BULK_" + (bulk - 1) + "=value " + (bulk - 1), env[env.length - 1],
                    "last entry included");
    }

    private static void environmentNone() {
        Probe.emptyEnvironment();
        checkEquals(null, StaticConfigDataSampleSource.getEnvVars(), "environment without entries");
        Probe.clearEnvironment();
        checkEquals(null, StaticConfigDataSampleSource.getEnvVars(), "no environment at all");
    }

    private static void directory(int minimumLength) {
        String cwd = Globals.getCurrentWorkingDirectoryNative();
        checkEquals(System.getProperty("user.dir"), cwd, "working directory");
        check(cwd != null && cwd.length() >= minimumLength,
              "working directory of at least " + minimumLength + " characters");
        checkEquals((int) ProcessHandle.current().pid(), BackgroundThread.getCurrentProcessIdNative(),
                    "process id");
    }

    // ---- thread CPU times ----

    /** The kernel id of the calling thread, as /proc names it. */
    private static long kernelThreadId() throws IOException {
        String link = Files.readSymbolicLink(Path.of("/proc/thread-self")).toString();
        return Long.parseLong(link.substring(link.lastIndexOf('/') + 1));
    }

    private static void within(long lowNanos, long micros, long highNanos, String what) {
        check(lowNanos / 1000 - 1 <= micros && micros <= highNanos / 1000 + 1,
              what + ": " + micros + " us not within [" + lowNanos + ", " + highNanos + "] ns");
    }

    private static void spin(ThreadMXBean mx, long cpuNanos) {
        long start = mx.getCurrentThreadCpuTime();
        long x = 1;
        while (mx.getCurrentThreadCpuTime() - start < cpuNanos) {
            for (int i = 0; i < 10000; i++) x = x * 31 + i;
        }
        if (x == 42) System.out.println();
    }

    private static void cpuTime() throws Exception {
        ThreadMXBean mx = ManagementFactory.getThreadMXBean();
        long token = InstrumentedStack.registerWithProfilerNative(0);
        checkEquals(kernelThreadId(), token, "token is the kernel thread id");

        long a = mx.getCurrentThreadCpuTime();
        long t1 = InstrumentedStack.getCurrentThreadCPUTimeNative(token);
        long b = mx.getCurrentThreadCpuTime();
        within(a, t1, b, "caller's time");
        spin(mx, 300_000_000L);
        a = mx.getCurrentThreadCpuTime();
        long t2 = InstrumentedStack.getCurrentThreadCPUTimeNative(token);
        b = mx.getCurrentThreadCpuTime();
        within(a, t2, b, "caller's time after a busy loop");
        check(t2 - t1 >= 299_000, "busy loop of 300 ms CPU adds its time: " + (t2 - t1));

        // Another thread: it spins, then parks until released.
        long[] workerToken = new long[1];
        long[] workerTid = new long[1];
        CountDownLatch spun = new CountDownLatch(1);
        CountDownLatch release = new CountDownLatch(1);
        Thread worker = new Thread(() -> {
            try {
                workerToken[0] = InstrumentedStack.registerWithProfilerNative(0);
                workerTid[0] = kernelThreadId();
                spin(mx, 200_000_000L);
                spun.countDown();
                release.await();
            } catch (Exception e) {
                throw new RuntimeException(e);
            }
        }, "cpu-worker");
        worker.start();
        check(spun.await(120, TimeUnit.SECONDS), "worker finished its loop");
        checkEquals(workerTid[0], workerToken[0], "worker's token is its kernel thread id");
        check(workerToken[0] != token, "threads have tokens of their own");
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
        while (worker.getState() != Thread.State.WAITING && System.nanoTime() < deadline) {
            Thread.onSpinWait();
        }
        a = mx.getThreadCpuTime(worker.getId());
        long tw = InstrumentedStack.getCurrentThreadCPUTimeNative(workerToken[0]);
        b = mx.getThreadCpuTime(worker.getId());
        within(a, tw, b, "another live thread's time");
        check(tw >= 199_000, "another thread's busy loop counted: " + tw);

        release.countDown();
        worker.join();
        // Java's join returns before the kernel thread is gone; wait for its task entry to go.
        Path task = Path.of("/proc/self/task/" + workerTid[0]);
        deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
        while (Files.exists(task) && System.nanoTime() < deadline) {
            Thread.sleep(5);
        }
        check(!Files.exists(task), "worker's kernel thread ended");
        checkEquals(0L, InstrumentedStack.getCurrentThreadCPUTimeNative(workerToken[0]),
                    "ended thread's time");

        long[] bogus = {0, -1, Long.MIN_VALUE, Long.MAX_VALUE, (1L << 32) | token, 1};
        for (long t : bogus) {
            checkEquals(0L, InstrumentedStack.getCurrentThreadCPUTimeNative(t), "token " + t);
        }
    }

    // ---- trace ring ----

    private static byte[] slot(String text, int size) {
        byte[] s = new byte[size];
        byte[] b = text.getBytes(StandardCharsets.UTF_8);
        System.arraycopy(b, 0, s, 0, Math.min(b.length, size));
        return s;
    }

    private static byte[] concat(byte[]... parts) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        for (byte[] p : parts) out.write(p, 0, p.length);
        return out.toByteArray();
    }

    private static void ring() throws Exception {
        long h = Collector.initializeInternalTrace(4, 8);
        check(h != 0, "ring created");
        checkEquals(4, Probe.ringEntryCount(h), "entry count");
        checkEquals(8, Probe.ringEntrySize(h), "entry size");
        checkEquals(0, Probe.ringNextSlot(h), "first write goes to slot 0");

        Collector.writeToInternalTraceNative(h, "abc");
        Collector.writeToInternalTraceNative(h, "ABCDEFGHIJKL");
        Collector.writeToInternalTraceNative(h, "\u00e9t\u00e9");
        Collector.writeToInternalTraceNative(h, "12345678");
        checkEquals(4, Probe.ringNextSlot(h), "a full ring turns back at its next write");
        byte[] full = concat(slot("abc", 8), slot("ABCDEFGH", 8), slot("\u00e9t\u00e9", 8), slot("12345678", 8));
        check(Arrays.equals(full, Probe.ringBuffer(h)), "four entries: " + Arrays.toString(Probe.ringBuffer(h)));
        byte[] buffer = Probe.ringBuffer(h);
        check(buffer[3] == 0 && buffer[7] == 0, "3-byte text leaves 5 zero bytes");

        Collector.writeToInternalTraceNative(h, "fifth");
        byte[] wrapped = concat(slot("fifth", 8), slot("ABCDEFGH", 8), slot("\u00e9t\u00e9", 8), slot("12345678", 8));
        check(Arrays.equals(wrapped, Probe.ringBuffer(h)), "fifth write goes into the first slot");
        checkEquals(1, Probe.ringNextSlot(h), "then slot 1 is next");

        // Writes that must touch nothing.
        Collector.writeToInternalTraceNative(h, null);
        Collector.writeToInternalTraceNative(0, "to no ring");
        Collector.writeToInternalTraceNative(h + 8, "inside the control block");
        Collector.writeToInternalTraceNative(12345, "to a foreign address");
        Collector.writeToInternalTraceNative(-1, "to a foreign address");
        check(Arrays.equals(wrapped, Probe.ringBuffer(h)), "null text and foreign handles write nothing");
        checkEquals(1, Probe.ringNextSlot(h), "and move nothing");

        int[][] badSizes = {{0, 8}, {4, 0}, {-1, 8}, {4, -8}, {Integer.MIN_VALUE, 1},
                            {65536, 65536}, {Integer.MAX_VALUE, 2}};
        for (int[] s : badSizes) {
            checkEquals(0L, Collector.initializeInternalTrace(s[0], s[1]),
                        "ring of " + s[0] + " x " + s[1]);
        }
        long one = Collector.initializeInternalTrace(1, 1);
        Collector.writeToInternalTraceNative(one, "xy");
        Collector.writeToInternalTraceNative(one, "z");
        check(Arrays.equals(new byte[] {'z'}, Probe.ringBuffer(one)), "ring of one byte");

        // Several writers at once each get whole slots of their own.
        long shared = Collector.initializeInternalTrace(64, 16);
        int writers = 4;
        int writes = 20000;
        Thread[] threads = new Thread[writers];
        for (int w = 0; w < writers; w++) {
            String text = ("writer " + w + " ..........").substring(0, 16);
            threads[w] = new Thread(() -> {
                for (int i = 0; i < writes; i++) Collector.writeToInternalTraceNative(shared, text);
            });
            threads[w].start();
        }
        for (Thread t : threads) t.join();
        checkEquals((writers * writes - 1) % 64 + 1, Probe.ringNextSlot(shared), "every write took one slot");
        byte[] all = Probe.ringBuffer(shared);
        boolean whole = true;
        for (int s = 0; s < 64; s++) {
            String entry = new String(all, s * 16, 16, StandardCharsets.US_ASCII);
            whole &= entry.matches("writer [0-3] \\.{7}");
        }
        check(whole, "concurrent writes leave whole entries");
    }

    // ---- debug level: one JVM per ZEV_DEBUG setting ----

    private static final int CPU_CALLS = 3;

    private static void debugChild() throws Exception {
        System.loadLibrary("zevprof");
        System.loadLibrary("zevnativeprobe");
        // Natives other than the CPU time leave the level unread.
        Globals.getNativeLibraryBuildLevel();
        long token = InstrumentedStack.registerWithProfilerNative(0);
        AgentConnection.createHexDumpString(new byte[] {1, 2}, "t");
        System.out.println("MARK token " + token);
        System.out.println("MARK before");
        System.out.flush();
        for (int i = 0; i < CPU_CALLS; i++) {
            InstrumentedStack.getCurrentThreadCPUTimeNative(token);
            if (i == 0) {
                Probe.flushStdout();
                System.out.println("MARK after");
                System.out.flush();
            }
        }
        Probe.flushStdout();
    }

    private static String readAll(InputStream in) throws IOException {
        return new String(in.readAllBytes(), StandardCharsets.UTF_8);
    }

    private static void debugParent(String setting) throws Exception {
        String java = Path.of(System.getProperty("java.home"), "bin", "java").toString();
        ProcessBuilder pb = new ProcessBuilder(java, "-Xcheck:jni",
            "-Djava.library.path=" + System.getProperty("java.library.path"),
            "-cp", System.getProperty("java.class.path"),
            NativeTest.class.getName(), "debug-child");
        pb.redirectErrorStream(true);
        if (setting.equals("unset")) {
            pb.environment().remove("ZEV_DEBUG");
        } else {
            pb.environment().put("ZEV_DEBUG", setting);
        }
        Process child = pb.start();
        String output = readAll(child.getInputStream());
        check(child.waitFor(120, TimeUnit.SECONDS), "child JVM ended");
        checkEquals(0, child.exitValue(), "child JVM status");
        System.out.print(output);
        check(!output.contains("WARNING") && !output.contains("FATAL"), "no JNI warning in the child");

        List<String> lines = Arrays.asList(output.split("\n"));
        Matcher tokenLine = Pattern.compile("(?m)^MARK token (\\d+)$").matcher(output);
        check(tokenLine.find(), "child printed its token");
        String token = tokenLine.group(1);

        List<String> expectedLevel;
        switch (setting) {
            case "unset":
            case "NONE":
                expectedLevel = List.of("ZEVP0001I: Setting ZEV_Debug to NONE");
                break;
            case "ERROR":
            case "ALL":
                expectedLevel = List.of("ZEVP0001I: Setting ZEV_Debug to " + setting);
                break;
            default:
                expectedLevel = List.of("ZEVP0001I: ZEV_DEBUG " + setting + " is invalid",
                                        "ZEVP0001I: ZEV_DEBUG values are NONE, ERROR, ALL",
                                        "ZEVP0001I: Setting ZEV_Debug to NONE");
        }
        int before = lines.indexOf("MARK before");
        int after = lines.indexOf("MARK after");
        check(before >= 0 && after > before, "markers present");
        List<String> levelLines = new ArrayList<>();
        List<String> callLines = new ArrayList<>();
        for (String l : lines) {
            if (l.startsWith("ZEVP0001I: getCurrentThreadCPUTimeNative")) {
                callLines.add(l);
            } else if (l.startsWith("ZEVP0001I:")) {
                levelLines.add(l);
            }
        }
        checkEquals(expectedLevel, levelLines, "level lines, once");
        if (before >= 0 && after > before) {
            List<String> between = new ArrayList<>(lines.subList(before + 1, after));
            between.removeIf(l -> l.startsWith("ZEVP0001I: getCurrentThreadCPUTimeNative"));
            checkEquals(expectedLevel, between, "level lines appear at the first CPU-time call");
        }
        int expectedCalls = setting.equals("ALL") ? CPU_CALLS : 0;
        checkEquals(expectedCalls, callLines.size(), "per-call lines");
        Pattern call = Pattern.compile(
            "ZEVP0001I: getCurrentThreadCPUTimeNative _Token " + token + " returns \\d+");
        for (String l : callLines) {
            check(call.matcher(l).matches(), "per-call line: " + l);
        }
    }
}
