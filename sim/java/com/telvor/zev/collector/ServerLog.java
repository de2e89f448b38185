package com.telvor.zev.collector;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.text.SimpleDateFormat;
import java.util.Date;
import java.util.Locale;

/**
 * The server's own log output while it runs: a record in WebSphere's fixed form appended to its
 * standard-output log (zev.collector.log) every zev.collector.logSeconds seconds, so the agent's
 * log scanner always has something new. Records take turns: orders, a slow checkout warning and,
 * now and then, the checkout's exception.
 */
final class ServerLog {
    private static final String[][] RECORDS = {
        {"00000041", "WebContainer", "A", "SIMW0101I: Order %d placed for alice."},
        {"00000042", "WebContainer", "A", "SIMW0101I: Order %d placed for bob."},
        {"00000043", "ShopCheckout", "W", "SIMW0102W: Checkout of cart %d took 2807 ms."},
        {"00000041", "WebContainer", "A", "SIMW0103I: Catalog refreshed, %d items."},
        {"00000042", "ShopCheckout", "E", "SIMW0104E: Checkout of cart %d failed: java.sql.SQLTransientException: "
                                          + "Lock wait timeout on table ORDERS"},
    };

    private ServerLog() {
    }

    static void start(String server) {
        String file = System.getProperty("zev.collector.log", "");
        long seconds = Math.max(1, Long.getLong("zev.collector.logSeconds", 5));
        if (file.isEmpty()) {
            return;
        }
        Thread writer = new Thread(() -> {
            for (int n = 0;; n++) {
                try {
                    Thread.sleep(1000 * seconds);
                    append(file, n);
                } catch (InterruptedException e) {
                    return;
                } catch (IOException e) {
                    System.err.println("zevcollector: log of " + server + " not written: " + e.getMessage());
                }
            }
        }, "server-log");
        writer.setDaemon(true);
        writer.start();
    }

    private static void append(String file, int n) throws IOException {
        String[] r = RECORDS[n % RECORDS.length];
        String stamp = new SimpleDateFormat("M/d/yy H:mm:ss:SSS z", Locale.US).format(new Date());
        String line = String.format(Locale.US, "[%s] %s %-13s %s %s%n", stamp, r[0], r[1], r[2],
                                    String.format(Locale.US, r[3], 7000 + n));
        Files.write(Paths.get(file), line.getBytes(StandardCharsets.UTF_8), StandardOpenOption.CREATE,
                    StandardOpenOption.APPEND);
    }
}
