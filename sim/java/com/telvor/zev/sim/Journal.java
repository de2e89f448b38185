package com.telvor.zev.sim;

import java.io.FileOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;

/**
 * The call journal: one line per call into the simulated client, in call order, so that tests
 * can see exactly what the agent asked and with which arguments. The file is named by the
 * system property "zev.standin.journal"; without it nothing is written.
 *
 * Line format: sequence number, tab, family, tab, method "(" arguments ")". Strings are quoted
 * with backslash escapes, string arrays are written as [a, b], null as null.
 */
public final class Journal {
    public static final String PROPERTY = "zev.standin.journal";
    private static final Object LOCK = new Object();
    private static long sequence;

    private Journal() {
    }

    public static void record(String family, String method, Object... args) {
        String path = System.getProperty(PROPERTY);
        if (path == null || path.isEmpty()) {
            return;
        }
        synchronized (LOCK) {
            StringBuilder line = new StringBuilder();
            line.append(++sequence).append('\t').append(family).append('\t').append(method).append('(');
            for (int i = 0; i < args.length; i++) {
                if (i > 0) {
                    line.append(", ");
                }
                line.append(format(args[i]));
            }
            line.append(")\n");
            try (FileOutputStream out = new FileOutputStream(path, true)) {
                out.write(line.toString().getBytes(StandardCharsets.UTF_8));
            } catch (IOException e) {
                // The journal is an observation aid; a failure to write it must not change
                // what the client answers.
            }
        }
    }

    public static String format(Object value) {
        if (value == null) {
            return "null";
        }
        if (value instanceof String) {
            return quote((String) value);
        }
        if (value instanceof Character) {
            return "'" + escape(String.valueOf(value)) + "'";
        }
        if (value instanceof String[]) {
            String[] array = (String[]) value;
            StringBuilder b = new StringBuilder("[");
            for (int i = 0; i < array.length; i++) {
                if (i > 0) {
                    b.append(", ");
                }
                b.append(format(array[i]));
            }
            return b.append(']').toString();
        }
        return String.valueOf(value);
    }

    public static String quote(String s) {
        return "\"" + escape(s) + "\"";
    }

    private static String escape(String s) {
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            switch (c) {
                case '\\': b.append("\\\\"); break;
                case '"': b.append("\\\""); break;
                case '\n': b.append("\\n"); break;
                case '\r': b.append("\\r"); break;
                case '\t': b.append("\\t"); break;
                default:
                    if (c < 0x20) {
                        b.append(String.format("\\x%02x", (int) c));
                    } else {
                        b.append(c);
                    }
            }
        }
        return b.toString();
    }
}
