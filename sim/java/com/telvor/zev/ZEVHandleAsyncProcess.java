package com.telvor.zev;

import com.telvor.zev.sim.Journal;
import com.telvor.zev.sim.Scenario;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Supplier;

/**
 * Simulated command runner. Type 1 with mode 1 runs a command line: the line is split at blanks
 * into the program and its arguments and started without a shell; process() waits for it and
 * answers its exit status, getReturnText() and getErrorText() its standard output and error.
 * Every call is journalled; the scenario can make "&lt;init&gt;", "process", "getReturnText" or
 * "getErrorText" throw, stall or answer otherwise (the subject is the program's file name).
 */
public class ZEVHandleAsyncProcess {
    static final String FAMILY = "runner";
    private final int type;
    private final int mode;
    private final String command;
    private String returnText;
    private String errorText;

    public ZEVHandleAsyncProcess(int type, int mode, String command) {
        Journal.record(FAMILY, "<init>", type, mode, command);
        this.type = type;
        this.mode = mode;
        this.command = command;
        Scenario.Rule rule = Scenario.match("<init>", subject(command));
        if (rule != null) {
            sleep(rule.delayMs);
            if (rule.action == Scenario.Action.FOREIGN || rule.action == Scenario.Action.THROW) {
                throw new IllegalStateException(rule.text != null ? rule.text : "runner refused the command");
            }
        }
    }

    private static String subject(String command) {
        if (command == null) {
            return null;
        }
        String first = command.strip().split("\\s+", 2)[0];
        return first.substring(first.lastIndexOf('/') + 1);
    }

    private static void sleep(long ms) {
        if (ms <= 0) {
            return;
        }
        try {
            Thread.sleep(ms);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    /** The scenario's rule for a method, after its delay; null when the command itself answers. */
    private Scenario.Rule rule(String method) {
        Scenario.Rule rule = Scenario.match(method, subject(command));
        if (rule == null) {
            return null;
        }
        sleep(rule.delayMs);
        if (rule.action == Scenario.Action.FOREIGN || rule.action == Scenario.Action.THROW) {
            throw new IllegalStateException(rule.text != null ? rule.text : method + " failed");
        }
        return rule.action == Scenario.Action.PASS ? null : rule;
    }

    public int process() {
        Journal.record(FAMILY, "process");
        Scenario.Rule rule = rule("process");
        if (rule != null) {
            if (rule.action == Scenario.Action.TEXT) {
                returnText = rule.text;
            }
            return rule.action == Scenario.Action.INT ? rule.intValue : 0;
        }
        if (type != 1 || mode != 1 || command == null || command.isBlank()) {
            errorText = "unsupported command type " + type + " mode " + mode;
            return -1;
        }
        List<String> argv = new ArrayList<>(List.of(command.strip().split("\\s+")));
        try {
            Process p = new ProcessBuilder(argv).redirectInput(ProcessBuilder.Redirect.PIPE).start();
            p.getOutputStream().close();
            ByteArrayOutputStream err = new ByteArrayOutputStream();
            Thread errReader = new Thread(() -> copy(p.getErrorStream(), err), "zev.standin stderr");
            errReader.start();
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            copy(p.getInputStream(), out);
            errReader.join();
            int status = p.waitFor();
            returnText = out.toString(StandardCharsets.UTF_8);
            errorText = err.toString(StandardCharsets.UTF_8);
            return status;
        } catch (IOException e) {
            errorText = "cannot run " + argv.get(0) + ": " + e.getMessage();
            return -1;
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            errorText = "interrupted";
            return -1;
        }
    }

    private static void copy(InputStream in, ByteArrayOutputStream out) {
        try (InputStream s = in) {
            s.transferTo(out);
        } catch (IOException e) {
            // The process closed its end early; what was read so far is its output.
        }
    }

    public String getReturnText() {
        return text("getReturnText", () -> returnText);
    }

    public String getErrorText() {
        return text("getErrorText", () -> errorText);
    }

    /** A text answer: the scenario's text, null under any other rule, else what the command wrote. */
    private String text(String method, Supplier<String> output) {
        Journal.record(FAMILY, method);
        Scenario.Rule rule = rule(method);
        if (rule != null) {
            return rule.action == Scenario.Action.TEXT ? rule.text : null;
        }
        return output.get();
    }
}
