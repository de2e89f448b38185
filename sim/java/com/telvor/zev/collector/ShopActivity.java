package com.telvor.zev.collector;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * What the simulated shop application does inside the server's JVM, as the data collector would
 * measure it: a few worker threads whose CPU changes from poll to poll, servlets and the methods
 * they call, one contended monitor (the inventory), heap classes of which two keep growing,
 * garbage collections, servlet workloads with their delays and one slow checkout that ends in an
 * exception, a report request that stays in flight over several polls, HTTP sessions, the shop's
 * data source and its MQ queue.
 *
 * For each sample type it gives the values of the sample's instances by key; a key it does not
 * set keeps SampleCatalog's generic value. Everything is a function of the poll number, the
 * interval and the clock, so the answers move between polls and repeat nothing by chance.
 */
final class ShopActivity {
    static final String APPLICATION = "ShopWeb";
    static final String INVENTORY = "com.telvor.shop.Inventory";
    static final String CART = "com.telvor.shop.CartServlet";
    static final String SERVLET_SIGNATURE =
        "(Ljavax/servlet/http/HttpServletRequest;Ljavax/servlet/http/HttpServletResponse;)V";
    /** Polls an in-flight report request stays in flight before the next one starts. */
    static final int INFLIGHT_POLLS = 3;

    /** A thread of the server: id, name, group, parent group, share of CPU and whether it meets the inventory's lock. */
    private static final Object[][] THREADS = {
        {41L, "WebContainer : 0", "WebContainer", "main", 0.45, false},
        {42L, "WebContainer : 1", "WebContainer", "main", 0.30, true},
        {43L, "WebContainer : 2", "WebContainer", "main", 0.20, true},
        {51L, "Default : 0", "Default", "main", 0.05, false},
        {12L, "Finalizer", "system", "system", 0.01, false},
    };

    /** A method: the thread that runs it, its class (#1 is the abbreviation of the order servlet), name, signature. */
    private static final Object[][] METHODS = {
        {41L, SampleCatalog.ABBREVIATED, "doGet", SERVLET_SIGNATURE},
        {42L, "com.telvor.shop.CheckoutServlet", "doPost", SERVLET_SIGNATURE},
        {43L, INVENTORY, "reserve", "(Ljava/lang/String;I)Z"},
        {42L, "com.telvor.shop.OrderDao", "insert", "(Lcom/telvor/shop/Order;)V"},
    };

    /** A heap class: name, objects at the start, objects it grows by per poll, bytes per object. */
    private static final Object[][] CLASSES = {
        {"com.telvor.shop.Order", 1200L, 140L, 96L},
        {"com.telvor.shop.CartItem", 3400L, 260L, 48L},
        {"java.lang.String", 52000L, 0L, 40L},
        {"byte[]", 18000L, 0L, 512L},
    };

    /** A servlet workload: its URI, requests per second, milliseconds per request. */
    private static final Object[][] WORKLOADS = {
        {"/shop/cart", 6.0, 35L},
        {"/shop/checkout", 2.0, 180L},
        {"/shop/catalog", 11.0, 20L},
    };

    /** A delay of a workload: its URI, delay type (14 SQL Query, 15 SQL Update, 17 SQL Get Conn, 1 Method Call), names, share of its time. */
    private static final Object[][] DELAYS = {
        {"/shop/checkout", 14L, "jdbc/ShopDB", "SELECT * FROM ORDERS WHERE CART=?", 0.35},
        {"/shop/checkout", 15L, "jdbc/ShopDB", "UPDATE INVENTORY SET QTY=QTY-?", 0.25},
        {"/shop/cart", 17L, "jdbc/ShopDB", "getConnection", 0.10},
        {"/shop/catalog", 1L, "com.telvor.shop.Catalog", "lookup", 0.50},
    };

    /** An HTTP session: id, user, client address, seconds since its creation at the collector's start. */
    private static final Object[][] SESSIONS = {
        {"0000Q3vJk2xZ8fA1Lw9cEhP:shop1", "alice", "10.1.4.21", 900L},
        {"0000R7mTn4yB2gC6Kx1dFjS:shop1", "bob", "10.1.4.37", 300L},
        {"0000S1pWq8uD5hE3Mz7aGkT:shop1", "carol", "10.1.7.102", 60L},
    };

    private static final long MIB = 1024L * 1024L;
    private static final long HEAP_TOTAL = 256 * MIB;

    private final long started = System.currentTimeMillis();

    /** Between 0 and 1, a smooth wave over the polls; phases keep the instances apart. */
    private static double wave(int poll, double phase) {
        return 0.5 + 0.5 * Math.sin(poll * 0.9 + phase);
    }

    private static long round(double value) {
        return Math.round(value);
    }

    private static Map<Integer, Object> row(Object... keysAndValues) {
        Map<Integer, Object> out = new HashMap<>();
        for (int i = 0; i + 1 < keysAndValues.length; i += 2) {
            out.put((Integer) keysAndValues[i], keysAndValues[i + 1]);
        }
        return out;
    }

    /** The instances of a sample type for this poll; null: the catalog's generic instances. */
    List<Map<Integer, Object>> instances(int type, SampleCatalog.Context c) {
        switch (type) {
            case 10: return threads(c);
            case 11: return methods(c);
            case 12: return contention(c);
            case 13: return heap(c);
            case 14: return List.of(garbageCollection(c));
            case 17: return List.of();  // the collector reports no error
            case 53: return List.of(allocationFailure(c));
            case 54: return List.of(gcCycle(c));
            case 56: return classHeapSummary(c);
            case 57: return workloadHeap(c, false);
            case 58: return classHeapDetail(c);
            case 61: return List.of(heapReference(c));
            case 63: return workloadHeap(c, true);
            case 76: case 77: case 78: case 79: return List.of(lock(type, c), cartLock(type, c));
            case 31: return workloads(c);
            case 32: return delays(c);
            case 33: return sessions(c);
            case 34: return List.of(dataSource(c));
            case 35: return List.of(queue(c));
            case 36: return List.of(slowCheckout(c));
            case 39: return List.of(overview(c));
            case 62: return messages(c);
            case 64: return List.of(inflight(c, false));
            case 65: return List.of(inflight(c, true));
            case 66: return List.of(gateway(c));
            default: return null;
        }
    }

    private long elapsedMillis(SampleCatalog.Context c) {
        return c.intervalSeconds * 1000L;
    }

    private long cpuSamples(SampleCatalog.Context c) {
        return c.intervalSeconds * 20L;
    }

    private static double busyShare(int i, int poll) {
        double base = (Double) THREADS[i][4];
        return Math.min(0.95, base * (0.4 + 1.2 * wave(poll, i)));
    }

    private List<Map<Integer, Object>> threads(SampleCatalog.Context c) {
        List<Map<Integer, Object>> out = new ArrayList<>();
        long el = elapsedMillis(c);
        long samples = cpuSamples(c);
        double processShare = 0;
        for (int i = 0; i < THREADS.length; i++) {
            processShare += busyShare(i, c.pollNumber);
        }
        for (int i = 0; i < THREADS.length; i++) {
            Object[] t = THREADS[i];
            boolean contended = (Boolean) t[5];
            double busy = busyShare(i, c.pollNumber);
            double waiting = 0.6 * (1 - busy) * wave(c.pollNumber, 2 + i);
            double blocked = contended ? 0.12 * wave(c.pollNumber, 4 + i) : 0;
            long allocations = round((200 + 40 * i) * (0.5 + wave(c.pollNumber, i)));
            out.add(row(2, t[0], 316, round(el * processShare), 304, contended ? 2L + c.pollNumber % 5 : 0L,
                        305, round(el * blocked), 306, 8L + (c.pollNumber * 3L + i) % 7, 307, round(el * waiting),
                        340, 900L * (i + 1) + 35L * c.pollNumber, 309, (900L * (i + 1) + 35L * c.pollNumber) * 56,
                        308, allocations, 341, allocations * 9 / 10, 342, allocations / 4, 310, samples, 315, samples,
                        314, el, 311, round(samples * busy), 312, round(samples * blocked), 313,
                        round(samples * waiting), 301, t[1], 302, t[2], 303, t[3]));
        }
        return out;
    }

    private List<Map<Integer, Object>> methods(SampleCatalog.Context c) {
        List<Map<Integer, Object>> out = new ArrayList<>();
        long el = elapsedMillis(c);
        long samples = cpuSamples(c);
        for (int i = 0; i < METHODS.length; i++) {
            Object[] m = METHODS[i];
            double share = 0.1 + 0.3 * wave(c.pollNumber, 1.5 * i);
            boolean inventory = INVENTORY.equals(m[1]);
            long direct = round(samples * share);
            out.add(row(2, m[0], 314, el, 304, inventory ? 2L + c.pollNumber % 5 : 0L,
                        305, inventory ? round(el * 0.08 * wave(c.pollNumber, i)) : 0L, 306, 3L + (c.pollNumber + i) % 4,
                        307, round(el * 0.05 * wave(c.pollNumber, 3 + i)), 308, 40L + 15L * ((c.pollNumber + i) % 6),
                        309, 4096L * (i + 1) + 512L * (c.pollNumber % 8), 310, samples, 315, samples,
                        321, direct, 322, Math.min(samples, direct + round(samples * 0.15)),
                        10, m[1], 11, m[2], 320, m[3]));
        }
        return out;
    }

    /** Two workers meet the inventory's monitor in Inventory.reserve. */
    private List<Map<Integer, Object>> contention(SampleCatalog.Context c) {
        List<Map<Integer, Object>> out = new ArrayList<>();
        long el = elapsedMillis(c);
        for (int i = 0; i < THREADS.length; i++) {
            if (!(Boolean) THREADS[i][5]) {
                continue;
            }
            out.add(row(2, THREADS[i][0], 314, el, 304, 2L + (c.pollNumber + i) % 5,
                        305, round(el * 0.12 * wave(c.pollNumber, 4 + i)), 306, 1L + (c.pollNumber + i) % 3,
                        307, round(el * 0.03 * wave(c.pollNumber, i)), 10, INVENTORY, 330, INVENTORY, 11, "reserve",
                        320, "(Ljava/lang/String;I)Z"));
        }
        return out;
    }

    private static long objectsOf(Object[] cls, int poll) {
        long start = (Long) cls[1];
        long growth = (Long) cls[2];
        return growth != 0 ? start + growth * poll : start + round(start * 0.05 * Math.sin(poll * 0.9));
    }

    private List<Map<Integer, Object>> heap(SampleCatalog.Context c) {
        List<Map<Integer, Object>> out = new ArrayList<>();
        for (Object[] cls : CLASSES) {
            long objects = objectsOf(cls, c.pollNumber);
            long allocated = (Long) cls[2] * 3 + 100 + c.pollNumber % 7 * 10;
            out.add(row(340, objects, 309, objects * (Long) cls[3], 308, allocated, 341, allocated - (Long) cls[2],
                        342, allocated / 3, 10, cls[0]));
        }
        return out;
    }

    /** Heap in use: grows with the growing classes, sawtoothed by the collections. */
    private long heapInUse(int poll) {
        return 90 * MIB + (poll % 6) * 6 * MIB + poll * 256 * 1024L;
    }

    private Map<Integer, Object> garbageCollection(SampleCatalog.Context c) {
        long el = elapsedMillis(c);
        long runs = 1 + c.pollNumber % 3;
        long inUse = heapInUse(c.pollNumber);
        long cpu = round(el * 0.015 * (1 + wave(c.pollNumber, 0.3)));
        return row(314, el, 350, cpu, 352, runs, 341, 42000L * runs, 342, 9000L * runs, 354, inUse,
                   355, HEAP_TOTAL - inUse, 356, round(cpu * 1.3), 357, inUse - heapInUse(c.pollNumber - 1),
                   353, runs * 18 * MIB, 358, round(el * 0.02 * wave(c.pollNumber, 1)));
    }

    private Map<Integer, Object> allocationFailure(SampleCatalog.Context c) {
        long inUse = heapInUse(c.pollNumber);
        return row(1061, (long) c.pollNumber, 1062, 64L + (c.pollNumber * 37L) % 4000, 1063, elapsedMillis(c),
                   1065, 0L, 1066, HEAP_TOTAL - inUse, 1067, HEAP_TOTAL, 1068, 2 * MIB, 1069, 4 * MIB,
                   1070, 1L, 1071, 18 * MIB, 1072, (HEAP_TOTAL - inUse) * 100 / HEAP_TOTAL, 1074, 9000L,
                   1073, 0L, 1075, 11L + c.pollNumber % 9, 1064, "nursery");
    }

    private Map<Integer, Object> gcCycle(SampleCatalog.Context c) {
        long inUse = heapInUse(c.pollNumber);
        long mark = 6 + c.pollNumber % 5;
        long sweep = 2 + c.pollNumber % 3;
        long compact = c.pollNumber % 4 == 0 ? 7 : 0;
        return row(1061, (long) c.pollNumber, 1076, (long) c.pollNumber, 1071, 18 * MIB,
                   1072, (HEAP_TOTAL - inUse) * 100 / HEAP_TOTAL, 1077, HEAP_TOTAL - inUse, 1078, HEAP_TOTAL,
                   1063, mark + sweep + compact, 1079, mark, 1080, sweep, 1081, compact, 1082, 12L, 1083, 340L,
                   1084, 25L + c.pollNumber % 4, 1085, 0L, 1074, 9000L, 1086, 3 * MIB, 1087, compact != 0 ? 2L : 0L,
                   1088, System.currentTimeMillis() - 1500);
    }

    /** The heap classes that grow: their live objects since the collector started. */
    private List<Map<Integer, Object>> classHeapSummary(SampleCatalog.Context c) {
        List<Map<Integer, Object>> out = new ArrayList<>();
        for (Object[] cls : CLASSES) {
            if ((Long) cls[2] == 0) {
                continue;
            }
            long objects = objectsOf(cls, c.pollNumber);
            long allocated = (Long) cls[2] * 3;
            out.add(row(314, elapsedMillis(c), 1001, allocated, 1002, allocated - (Long) cls[2], 1003, objects,
                        1008, objects * (Long) cls[3], 674, c.heapLevel, 1190, objects, 1191, (Long) cls[1], 1192, objects,
                        1193, (Long) cls[1], 1194, System.currentTimeMillis() - started, 1196, 0L, 1197, 0L,
                        10, cls[0]));
        }
        return out;
    }

    private List<Map<Integer, Object>> classHeapDetail(SampleCatalog.Context c) {
        List<Map<Integer, Object>> out = new ArrayList<>();
        Object[] cls = CLASSES[0];
        long objects = objectsOf(cls, c.pollNumber);
        long age = (System.currentTimeMillis() - started) / 1000;
        out.add(row(314, elapsedMillis(c), 1005, 1L, 700, 1L, 1003, objects, 1008, objects * (Long) cls[3],
                    1009, 118L, 1190, objects, 1191, (Long) cls[1], 1192, objects, 1193, (Long) cls[1],
                    1194, System.currentTimeMillis() - started, 1196, 0L, 1197, 0L, 1198, age / 2, 1199, age,
                    701, APPLICATION, 702, "/shop/checkout", 10, cls[0], 1006, "com.telvor.shop.CheckoutServlet",
                    1007, "doPost"));
        return out;
    }

    /** Orders and cart items allocated by the checkout and cart servlets (with the allocating method for type 63). */
    private List<Map<Integer, Object>> workloadHeap(SampleCatalog.Context c, boolean byMethod) {
        List<Map<Integer, Object>> out = new ArrayList<>();
        Object[][] sites = {
            {"/shop/checkout", CLASSES[0][0], "com.telvor.shop.CheckoutServlet", "doPost", 118L},
            {"/shop/cart", CLASSES[1][0], "com.telvor.shop.CartServlet", "doPost", 64L},
        };
        for (int i = 0; i < sites.length; i++) {
            Object[] s = sites[i];
            Map<Integer, Object> r = row(314, elapsedMillis(c), 1001, round(300 * (0.5 + wave(c.pollNumber, i))),
                                         700, 1L, 701, APPLICATION, 702, s[0], 10, s[1]);
            if (byMethod) {
                r.putAll(row(1009, s[4], 1006, s[2], 1007, s[3]));
            }
            out.add(r);
        }
        return out;
    }

    /** The order cache keeps the orders alive: the reference that explains their growth. */
    private Map<Integer, Object> heapReference(SampleCatalog.Context c) {
        return row(314, elapsedMillis(c), 1005, 1L, 700, 1L, 1003, objectsOf(CLASSES[0], c.pollNumber), 1012, 1L,
                   1011, 1L, 1009, 118L, 1017, 77L, 701, APPLICATION, 702, "/shop/checkout", 10, CLASSES[0][0],
                   1006, "com.telvor.shop.CheckoutServlet", 1007, "doPost", 1010, "com.telvor.shop.OrderCache",
                   1013, APPLICATION, 1014, "/shop/cart", 1015, "com.telvor.shop.OrderCache", 1016, "put");
    }

    /** The inventory's monitor, met by the checkout and the cart. */
    private Map<Integer, Object> lock(int type, SampleCatalog.Context c) {
        long events = 4L + c.pollNumber % 6;
        long max = 40L + 15L * (c.pollNumber % 5);
        Map<Integer, Object> r = row(314, elapsedMillis(c), 1316, max, 1317, events * max / 2, 1318, events,
                                     1319, 2L, 1312, 1L, 1304, 1L, 1305, 1L, 1315, INVENTORY);
        switch (type) {
            case 76:
                r.putAll(row(1306, INVENTORY, 1308, "reserve", 1307, "com.telvor.shop.CheckoutServlet",
                             1309, "doPost", 1310, APPLICATION, 1311, "/shop/checkout"));
                break;
            case 77:
                r.putAll(row(1313, INVENTORY, 1314, "reserve", 1300, APPLICATION, 1302, "/shop/checkout",
                             1301, APPLICATION, 1303, "/shop/cart"));
                break;
            default:
                r.putAll(row(1313, INVENTORY, 1314, "reserve", 1310, APPLICATION, 1311, "/shop/checkout"));
                break;
        }
        return r;
    }

    /** The cart's servlet meeting the inventory's monitor, fewer times and more briefly than the checkout. */
    private Map<Integer, Object> cartLock(int type, SampleCatalog.Context c) {
        long events = 1L + c.pollNumber % 3;
        long max = 10L + 5L * (c.pollNumber % 4);
        Map<Integer, Object> r = row(314, elapsedMillis(c), 1316, max, 1317, events * max / 2, 1318, events,
                                     1319, 1L, 1312, 1L, 1304, 1L, 1305, 1L, 1315, INVENTORY);
        switch (type) {
            case 76:
                r.putAll(row(1306, CART, 1308, "doGet", 1307, INVENTORY, 1309, "release", 1310, APPLICATION,
                             1311, "/shop/cart"));
                break;
            case 77:
                r.putAll(row(1313, CART, 1314, "doGet", 1300, APPLICATION, 1302, "/shop/cart", 1301, APPLICATION,
                             1303, "/shop/checkout"));
                break;
            default:
                r.putAll(row(1313, CART, 1314, "doGet", 1310, APPLICATION, 1311, "/shop/cart"));
                break;
        }
        return r;
    }

    private long requests(Object[] w, int i, SampleCatalog.Context c) {
        return Math.max(1, round((Double) w[1] * c.intervalSeconds * (0.6 + 0.8 * wave(c.pollNumber, i))));
    }

    /** Delay categories 1 to 18 of a workload's total: count and value keys, and the share of each. */
    private static void delayCategories(Map<Integer, Object> r, long count, long total) {
        double[] shares = {0.35, 0.20, 0.10, 0.05};
        for (int key = 706; key <= 743; key += 2) {
            if (key == 732) {
                key = 734;
            }
            int category = key <= 731 ? (key - 706) / 2 : 13 + (key - 734) / 2;
            double share = category < shares.length ? shares[category] : 0;
            r.put(key, share == 0 ? 0L : count * (category + 1));
            r.put(key + 1, round(total * share));
        }
    }

    private List<Map<Integer, Object>> workloads(SampleCatalog.Context c) {
        List<Map<Integer, Object>> out = new ArrayList<>();
        for (int i = 0; i < WORKLOADS.length; i++) {
            Object[] w = WORKLOADS[i];
            long count = requests(w, i, c);
            long each = round((Long) w[2] * (0.7 + 0.6 * wave(c.pollNumber, 2 * i)));
            long total = count * each;
            Map<Integer, Object> r = row(314, elapsedMillis(c), 700, 1L, 703, count, 704, total, 705, each * 3,
                                         732, total / 3, 733, i == 1 ? 1L : 0L, 1316, 40L, 1317, 60L, 1318, 2L,
                                         701, APPLICATION, 702, w[0]);
            delayCategories(r, count, total);
            out.add(r);
        }
        return out;
    }

    private List<Map<Integer, Object>> delays(SampleCatalog.Context c) {
        List<Map<Integer, Object>> out = new ArrayList<>();
        for (int i = 0; i < DELAYS.length; i++) {
            Object[] d = DELAYS[i];
            int w = 0;
            while (!WORKLOADS[w][0].equals(d[0])) {
                w++;
            }
            long count = requests(WORKLOADS[w], w, c);
            long workloadTotal = count * (Long) WORKLOADS[w][2];
            long total = round(workloadTotal * (Double) d[4]);
            long occurrences = count * (1 + i % 2);
            out.add(row(314, elapsedMillis(c), 700, 1L, 750, d[1], 753, occurrences, 703, count, 754, total,
                        755, Math.max(1, total / Math.max(1, occurrences)) * 3, 756, total / 4, 757, count * 2,
                        758, total / 8, 759, total / 16, 760, total / 16, 761, workloadTotal, 762, occurrences * 12,
                        701, APPLICATION, 702, d[0], 751, d[2], 752, d[3]));
        }
        return out;
    }

    private List<Map<Integer, Object>> sessions(SampleCatalog.Context c) {
        List<Map<Integer, Object>> out = new ArrayList<>();
        long now = System.currentTimeMillis();
        for (int i = 0; i < SESSIONS.length; i++) {
            Object[] s = SESSIONS[i];
            long objects = 3L + (c.pollNumber + i) % 5;
            out.add(row(700, 1L, 314, elapsedMillis(c), 773, objects, 770, started - 1000L * (Long) s[3],
                        775, now - 1000L * ((c.pollNumber + 3L * i) % 20), 776, 1800L, 778, objects * 1536,
                        779, (long) (i % 2), 701, APPLICATION, 702, "/shop/cart", 777, s[0], 771, s[1], 772, s[2],
                        774, APPLICATION));
        }
        return out;
    }

    private Map<Integer, Object> dataSource(SampleCatalog.Context c) {
        long queries = requests(WORKLOADS[1], 1, c) * 2 + requests(WORKLOADS[0], 0, c);
        long updates = requests(WORKLOADS[1], 1, c);
        long connections = queries / 2 + 1;
        return row(314, elapsedMillis(c), 783, connections, 784, connections * (2 + c.pollNumber % 4),
                   785, 9L + c.pollNumber % 11, 786, queries, 787, queries * (12 + c.pollNumber % 7), 788, updates,
                   789, updates * (25 + c.pollNumber % 9), 8, "jdbc/ShopDB", 781, "ZDB/LINUX64", 782, "ZDB09075");
    }

    private Map<Integer, Object> queue(SampleCatalog.Context c) {
        long puts = requests(WORKLOADS[1], 1, c);
        long gets = puts + c.pollNumber % 3;
        return row(314, elapsedMillis(c), 802, gets, 803, puts, 804, (long) (c.pollNumber % 2), 805, gets * 4,
                   806, puts * 6, 807, (long) (c.pollNumber % 2) * 3, 808, 1L, 800, "SHOPQM", 801, "SHOP.ORDERS");
    }

    /** One slow checkout per interval that ends in an exception: the exception workload. */
    private Map<Integer, Object> slowCheckout(SampleCatalog.Context c) {
        long response = 2400L + (c.pollNumber * 373L) % 1200;
        Map<Integer, Object> r = row(314, elapsedMillis(c), 703, 1L, 700, 1L, 812, response, 704, response,
                                     732, response / 4, 813, System.currentTimeMillis() - response, 733, 1L,
                                     1316, 900L, 1317, 1400L, 1318, 3L, 701, APPLICATION, 702, "/shop/checkout",
                                     810, "java.sql.SQLTransientException",
                                     811, "Lock wait timeout on table ORDERS",
                                     814, "POST /shop/checkout?cart=" + (7000 + c.pollNumber));
        delayCategories(r, 1, response);
        return r;
    }

    private Map<Integer, Object> overview(SampleCatalog.Context c) {
        long inUse = heapInUse(c.pollNumber);
        return row(833, c.processId, 62, HEAP_TOTAL - inUse, 63, HEAP_TOTAL, 836, 0L, 839, 1L + c.pollNumber % 3,
                   840, 0L, 841, (long) SESSIONS.length, 830, "simCell01", 831, "simnode", 832, "server1",
                   837, "simnode", 838, "6.1.0.0");
    }

    /** A message when the collector starts reporting, and a heap warning now and then. */
    private List<Map<Integer, Object>> messages(SampleCatalog.Context c) {
        long now = System.currentTimeMillis();
        if (c.pollNumber == 1) {
            return List.of(row(1120, 1L, 1123, now, 1121, "INFO",
                               1122, "ZEVC0001I The data collector reports for " + APPLICATION + "."));
        }
        if (c.pollNumber % 40 == 0) {
            return List.of(row(1120, 2L, 1123, now, 1121, "WARNING",
                               1122, "ZEVC0002W Live objects of com.telvor.shop.Order keep growing."));
        }
        return List.of();
    }

    /** The report request in flight: one request lives INFLIGHT_POLLS polls, then the next starts. */
    private Map<Integer, Object> inflight(SampleCatalog.Context c, boolean detail) {
        int generation = (c.pollNumber - 1) / INFLIGHT_POLLS;
        Long startedAt = c.inflightStarts.get(generation);
        if (startedAt == null) {
            startedAt = System.currentTimeMillis() - 1500;
            c.inflightStarts.clear();
            c.inflightStarts.put(generation, startedAt);
        }
        long running = System.currentTimeMillis() - startedAt;
        long workId = 90000L + generation;
        Map<Integer, Object> r = row(314, elapsedMillis(c), 700, 1L, 1153, workId, 1154, startedAt, 1155, running,
                                     1156, round(elapsedMillis(c) * 0.3), 1157, round(running * 0.3),
                                     701, APPLICATION, 702, "/shop/report", 1150, "WebContainer : 2",
                                     1159, "com.telvor.shop.ReportServlet.render");
        if (detail) {
            r.putAll(row(1162, 1L, 1163, 4L, 1165, running * 64, 1167, round(running * 0.6),
                         1164, "com.telvor.shop.OrderDao.findByYear", 1166, "year=2026"));
        } else {
            r.putAll(row(1158, 0L, 1160, 3L, 1161, 0L, 704, running, 703, 1L, 1322, 1L, 1332, 0L, 1331, 0L,
                         1151, "POST", 1152, "10.1.4.21", 814, "POST /shop/report?year=2026"));
            delayCategories(r, 1, running);
        }
        return r;
    }

    private Map<Integer, Object> gateway(SampleCatalog.Context c) {
        long eci = 2L + c.pollNumber % 5;
        return row(314, elapsedMillis(c), 1174, eci * 31, 1176, eci, 1178, eci * 31, 1180, 0L, 1182, 0L,
                   1184, 1L, 1186, 12L, 1170, "cicsgw.telvor.test", 1171, "2006", 1172, "CICSPRD1");
    }
}
