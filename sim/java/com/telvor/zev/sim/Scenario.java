package com.telvor.zev.sim;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;

/**
 * Scenario rules that override what the simulated cell answers. The file is named by the system
 * property "zev.standin.scenario"; it is looked at on every call and parsed again whenever its
 * content changes (rules that were used up by "times" come back then).
 *
 * <pre>
 * # comment
 * on METHOD [SUBJECT]         SUBJECT: a server name (the call's first string), or * (default)
 *   times N                   the rule applies N times, then it is passed over
 *   delay MS                  sleep first; without an answer below, the cell then answers
 *   await PATH                first wait (a minute at most) until the file PATH exists, so a
 *                             test decides when the call answers
 *   null                      answer null
 *   throw ID STATUS [VAR...]  throw the family's client exception (VAR may be "quoted text")
 *   foreign TEXT              throw a runtime exception that is not a client exception
 *   type N                    sample type of the rows below (default: the method's own)
 *   row                       the lines up to "end" form one row (keyword=value lines)
 *   end
 *   text TEXT                 answer this string (host name, levels text, runner output)
 *   int N                     answer this int (setupJVMConfig, processConfigRequest, process)
 *   bool true|false           answer this boolean (setTAV6LogFile)
 *   element TEXT|null|nonstring   one element of a list answer (restartApps, takeSamples)
 *   element set METHOD [type N]   takeSamples: the cell's set of that data method for the
 *                             call's server (reporting type N instead of its own)
 *   element throw ID STATUS [VAR...]  takeSamples: a set whose getSampleSize throws that error
 *   empty                     answer a sample set without rows
 * end
 * </pre>
 * The data-collector stand-in (zevcollector.jar) names its rules after the request types it
 * receives (Ping for its own handshake) and adds these words:
 * <pre>
 *   accept                    answer OK (what it does anyway)
 *   refuse CODE [TEXT]        answer not OK with the return code and text
 *   correlator N              answer with this correlator id instead of the request's
 *   silence                   send nothing and read on
 *   close                     close the connection
 *   malformed HEX...          send these bytes as they are (a broken frame) and read on
 *   ping                      inside a poll's answer, send a PING first
 * </pre>
 * The first rule whose method and subject match wins.
 */
public final class Scenario {
    public static final String PROPERTY = "zev.standin.scenario";

    public enum Action { PASS, NULL, EMPTY, THROW, FOREIGN, ROWS, TEXT, INT, BOOL, LIST, ACCEPT, REFUSE, SILENCE, CLOSE, MALFORMED }

    /** One "on" block. */
    public static final class Rule {
        public String method;
        public String subject = "*";
        public int times = -1;
        public long delayMs;
        /** The file whose existence releases the call (null: none). */
        public String awaitPath;
        public Action action = Action.PASS;
        public int type;
        public final List<String> rows = new ArrayList<>();
        public String text;
        public int intValue;
        public boolean boolValue;
        public int faultId;
        public int faultStatus;
        public final List<String> vars = new ArrayList<>();
        /** List elements; null stands for a null element, NONSTRING for a non-string one. */
        public final List<String> elements = new ArrayList<>();
        /** Data-collector stand-in: the correlator id to answer with (null: the request's). */
        public Long correlator;
        /** Data-collector stand-in: send a PING inside the poll's answer. */
        public boolean pingFirst;
        /** Data-collector stand-in: the bytes of "malformed". */
        public byte[] bytes;
    }

    public static final String NONSTRING = "\u0000nonstring";
    /** Prefix of an element that the engine makes into a sample set ("set ..." or "throw ..."). */
    public static final String SET_ELEMENT = "\u0000set:";

    /**
     * Methods whose answer is a Java primitive, by name: "null" cannot stand for their answer,
     * so a rule that says so is refused when the scenario is read, not met as a
     * NullPointerException in the middle of a call.
     */
    private static final Map<String, String> PRIMITIVE_ANSWERS = Map.of(
            "setupJVMConfig", "int",
            "processConfigRequest", "int",
            "process", "int",
            "setTAV6LogFile", "boolean");

    private static final Object LOCK = new Object();
    private static List<Rule> rules = new ArrayList<>();
    private static byte[] loadedContent;
    private static String loadedPath;

    private Scenario() {
    }

    /** The rule for this call, or null when the cell answers by itself. Uses up one "times". */
    public static Rule match(String method, String subject) {
        synchronized (LOCK) {
            reloadIfChanged();
            for (Rule r : rules) {
                if (!r.method.equals(method) || r.times == 0) {
                    continue;
                }
                if (!r.subject.equals("*") && !r.subject.equals(subject)) {
                    continue;
                }
                if (r.times > 0) {
                    r.times--;
                }
                return r;
            }
            return null;
        }
    }

    private static void reloadIfChanged() {
        String path = System.getProperty(PROPERTY);
        byte[] content = null;
        if (path != null && !path.isEmpty()) {
            try {
                content = Files.readAllBytes(Paths.get(path));
            } catch (IOException e) {
                content = null;
            }
        }
        if (content == null) {
            rules = new ArrayList<>();
            loadedPath = null;
            loadedContent = null;
            return;
        }
        if (path.equals(loadedPath) && Arrays.equals(content, loadedContent)) {
            return;
        }
        try {
            rules = parse(Arrays.asList(new String(content, StandardCharsets.UTF_8).split("\\R", -1)));
        } catch (IllegalArgumentException e) {
            System.err.println("zev.standin: scenario " + path + " not used: " + e.getMessage());
            rules = new ArrayList<>();
        }
        loadedPath = path;
        loadedContent = content;
    }

    static List<Rule> parse(List<String> lines) {
        List<Rule> out = new ArrayList<>();
        Rule rule = null;
        StringBuilder row = null;
        int lineNo = 0;
        for (String raw : lines) {
            lineNo++;
            String line = raw.strip();
            if (row != null) {
                if (line.equals("end")) {
                    rule.rows.add(row.toString());
                    row = null;
                } else if (!line.isEmpty()) {
                    if (row.length() > 0) {
                        row.append('\n');
                    }
                    row.append(line);
                }
                continue;
            }
            if (line.isEmpty() || line.startsWith("#")) {
                continue;
            }
            List<String> words = words(line);
            String word = words.get(0);
            if (rule == null) {
                if (!word.equals("on") || words.size() < 2) {
                    throw new IllegalArgumentException("line " + lineNo + ": expected 'on METHOD [SUBJECT]'");
                }
                rule = new Rule();
                rule.method = words.get(1);
                if (words.size() > 2) {
                    rule.subject = words.get(2);
                }
                continue;
            }
            String rest = line.substring(word.length()).strip();
            switch (word) {
                case "end":
                    checkAnswer(rule, lineNo);
                    out.add(rule);
                    rule = null;
                    break;
                case "times": rule.times = Integer.parseInt(rest); break;
                case "delay": rule.delayMs = Long.parseLong(rest); break;
                case "await": rule.awaitPath = rest; break;
                case "null": rule.action = Action.NULL; break;
                case "throw":
                    if (words.size() < 3) {
                        throw new IllegalArgumentException("line " + lineNo + ": throw ID STATUS [VAR...]");
                    }
                    rule.action = Action.THROW;
                    rule.faultId = Integer.parseInt(words.get(1));
                    rule.faultStatus = Integer.parseInt(words.get(2));
                    rule.vars.addAll(words.subList(3, words.size()));
                    break;
                case "foreign": rule.action = Action.FOREIGN; rule.text = rest; break;
                case "type": rule.type = Integer.parseInt(rest); break;
                case "row":
                    rule.action = Action.ROWS;
                    row = new StringBuilder();
                    break;
                case "text": rule.action = Action.TEXT; rule.text = rest; break;
                case "int": rule.action = Action.INT; rule.intValue = Integer.parseInt(rest); break;
                case "bool": rule.action = Action.BOOL; rule.boolValue = Boolean.parseBoolean(rest); break;
                case "element":
                    rule.action = Action.LIST;
                    if (rest.equals("null")) {
                        rule.elements.add(null);
                    } else if (rest.equals("nonstring")) {
                        rule.elements.add(NONSTRING);
                    } else if (rest.startsWith("set ") || rest.startsWith("throw ")) {
                        rule.elements.add(SET_ELEMENT + rest);
                    } else {
                        rule.elements.add(rest);
                    }
                    break;
                case "empty": rule.action = Action.EMPTY; break;
                case "accept": rule.action = Action.ACCEPT; break;
                case "refuse":
                    if (words.size() < 2) {
                        throw new IllegalArgumentException("line " + lineNo + ": refuse CODE [TEXT]");
                    }
                    rule.action = Action.REFUSE;
                    rule.intValue = Integer.parseInt(words.get(1));
                    rule.text = words.size() > 2 ? words.get(2) : "";
                    break;
                case "correlator": rule.correlator = Long.parseLong(rest); break;
                case "silence": rule.action = Action.SILENCE; break;
                case "close": rule.action = Action.CLOSE; break;
                case "malformed":
                    rule.action = Action.MALFORMED;
                    rule.bytes = hex(rest, lineNo);
                    break;
                case "ping": rule.pingFirst = true; break;
                default:
                    throw new IllegalArgumentException("line " + lineNo + ": unknown word '" + word + "'");
            }
        }
        if (rule != null || row != null) {
            throw new IllegalArgumentException("missing 'end' at end of file");
        }
        return out;
    }

    /** Pairs of hex digits, blanks between them ignored. */
    static byte[] hex(String text, int lineNo) {
        String digits = text.replaceAll("\\s", "");
        if (digits.length() % 2 != 0 || !digits.matches("[0-9A-Fa-f]*")) {
            throw new IllegalArgumentException("line " + lineNo + ": malformed takes pairs of hex digits");
        }
        byte[] out = new byte[digits.length() / 2];
        for (int i = 0; i < out.length; i++) {
            out[i] = (byte) Integer.parseInt(digits.substring(2 * i, 2 * i + 2), 16);
        }
        return out;
    }

    private static void checkAnswer(Rule rule, int lineNo) {
        String type = PRIMITIVE_ANSWERS.get(rule.method);
        if (rule.action == Action.NULL && type != null) {
            throw new IllegalArgumentException("line " + lineNo + ": " + rule.method + " returns " + type
                    + ", so 'null' cannot answer it");
        }
    }

    /** Splits at blanks; "double quoted" words keep their blanks. */
    static List<String> words(String line) {
        List<String> out = new ArrayList<>();
        int i = 0;
        while (i < line.length()) {
            char c = line.charAt(i);
            if (Character.isWhitespace(c)) {
                i++;
                continue;
            }
            StringBuilder w = new StringBuilder();
            if (c == '"') {
                i++;
                while (i < line.length() && line.charAt(i) != '"') {
                    if (line.charAt(i) == '\\' && i + 1 < line.length()) {
                        i++;
                    }
                    w.append(line.charAt(i++));
                }
                i++;
            } else {
                while (i < line.length() && !Character.isWhitespace(line.charAt(i))) {
                    w.append(line.charAt(i++));
                }
            }
            out.add(w.toString());
        }
        return out;
    }
}
