package com.telvor.zev.collector;

import java.io.IOException;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;

/**
 * The application trace the stand-in writes when a start-trace request names a file: a summary
 * line (server, instance, start in seconds since 1970, workload type, workload name, process
 * id), then the records of three threads (entries and exits of nested calls, a single event),
 * fields separated by "#" (a "#" in a value doubled, an empty value one blank). Stopping the
 * trace writes the end marker "##".
 * The file is never reached through a symbolic link.
 */
final class AppTrace {
    private Writer out;

    boolean active() {
        return out != null;
    }

    void start(String path, String server, int workloadType, long processId) throws IOException {
        Path file = Paths.get(path);
        out = Files.newBufferedWriter(file, StandardCharsets.UTF_8, StandardOpenOption.CREATE,
                                      StandardOpenOption.WRITE, StandardOpenOption.TRUNCATE_EXISTING,
                                      LinkOption.NOFOLLOW_LINKS);
        long now = System.currentTimeMillis();
        line(server, "inst", Long.toString(now / 1000), Integer.toString(workloadType), "/shop/cart",
             Long.toString(processId));
        // Three threads: nested entries and exits, a single event, a value holding "#" and an
        // empty value.
        String[] thread = {"WebContainer : 0", "WebContainer : 1", "ORB.thread.pool : 0"};
        String cls = SampleCatalog.FULL_CLASS_NAME;
        for (int i = 0; i < thread.length; i++) {
            long t = now + 10 * i;
            line(thread[i], Long.toString(t), "1", "0", cls, "doGet", "Cart@1a2b", "(id=#" + i + ")", "alice", "0x1a2b");
            line(thread[i], Long.toString(t + 1), "4", "1", cls, "checkout", "Cart@1a2b", "", "alice", "0x1a2c");
            line(thread[i], Long.toString(t + 2), "3", "1", cls, "audit", "Cart@1a2b", "order " + i, "", "0x1a2c");
            line(thread[i], Long.toString(t + 4), "5", "1", cls, "checkout", "Cart@1a2b", "", "alice", "0x1a2c");
            line(thread[i], Long.toString(t + 5 + i), "2", "0", cls, "doGet", "Cart@1a2b", "", "alice", "0x1a2b");
        }
        out.flush();
    }

    void stop() throws IOException {
        if (out == null) {
            return;
        }
        out.write("##\n");
        out.close();
        out = null;
    }

    void abandon() {
        if (out == null) {
            return;
        }
        try {
            out.close();
        } catch (IOException e) {
            // The trace stays unfinished, as it would when its server ends.
        }
        out = null;
    }

    private void line(String... values) throws IOException {
        StringBuilder b = new StringBuilder();
        for (String v : values) {
            b.append(v.isEmpty() ? " " : v.replace("#", "##")).append('#');
        }
        b.setCharAt(b.length() - 1, '\n');
        out.write(b.toString());
    }
}
