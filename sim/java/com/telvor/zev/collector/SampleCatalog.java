package com.telvor.zev.collector;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;

/**
 * Every sample type the stand-in streams in answer to a poll, with the poll-type bit that asks
 * for it and its keys in wire order, described once. The instances and their values come from the
 * simulated shop (ShopActivity); a key it leaves open takes the generic rule below, whose counters
 * grow with every poll of the connection, so an agent sees rates that are not zero.
 */
final class SampleCatalog {
    /** Seconds between 1 January 1901 and 1 January 1970: key 20 counts from 1901. */
    static final long SECONDS_1901_TO_1970 = 2177452800L;
    static final int ABBREVIATION = 59;
    static final int END_MARKER = 998;
    /** The abbreviated class name every method-like sample uses, and its full text. */
    static final String ABBREVIATED = "#1";
    static final String FULL_CLASS_NAME = "com.telvor.shop.OrderServlet";

    static final class Type {
        final int type;
        final int bit;
        final int instances;
        final int[] numeric;
        final int[] strings;

        Type(int type, int bit, int instances, int[] numeric, int[] strings) {
            this.type = type;
            this.bit = bit;
            this.instances = instances;
            this.numeric = numeric;
            this.strings = strings;
        }
    }

    private static int[] keys(int... keys) {
        return keys;
    }

    private static int[] range(int first, int last) {
        int[] out = new int[last - first + 1];
        for (int i = 0; i < out.length; i++) {
            out[i] = first + i;
        }
        return out;
    }

    private static int[] join(int[]... parts) {
        int n = 0;
        for (int[] p : parts) {
            n += p.length;
        }
        int[] out = new int[n];
        int i = 0;
        for (int[] p : parts) {
            for (int k : p) {
                out[i++] = k;
            }
        }
        return out;
    }

    private static final int[] DELAYS = range(706, 731);

    static final Type[] TYPES = {
        new Type(10, 9, 2, keys(2, 4, 316, 304, 305, 306, 307, 340, 309, 308, 341, 342, 310, 315, 314, 311, 312, 313),
                 keys(301, 302, 303)),
        new Type(11, 10, 2, keys(2, 4, 314, 304, 305, 306, 307, 308, 309, 310, 315, 321, 322), keys(10, 11, 320)),
        new Type(12, 11, 1, keys(2, 4, 314, 304, 305, 306, 307), keys(10, 330, 11, 320)),
        new Type(13, 12, 1, keys(4, 340, 309, 308, 341, 342), keys(10)),
        new Type(14, 13, 1, keys(4, 314, 350, 352, 341, 342, 354, 355, 356, 357, 353, 358), keys()),
        new Type(17, 18, 1, keys(360), keys(361)),
        new Type(18, 19, 1, join(keys(4, 314), range(400, 410)), keys()),
        new Type(53, 13, 1, join(keys(4, 1061, 1062, 1063), range(1065, 1072), keys(1074, 1073, 1075)), keys(1064)),
        new Type(54, 13, 1, join(keys(4, 1061, 1076, 1071, 1072, 1077, 1078, 1063), range(1079, 1085),
                                 keys(1074, 1086, 1087, 1088)), keys()),
        new Type(56, 22, 1, join(keys(314, 4, 1001, 1002, 1003, 1008, 674), range(1190, 1194), keys(1196, 1197)),
                 keys(10)),
        new Type(57, 22, 1, keys(314, 4, 1001, 700), keys(701, 702, 10)),
        new Type(58, 23, 1, join(keys(314, 4, 1005, 700, 1003, 1008, 1009), range(1190, 1194), range(1196, 1199)),
                 keys(701, 702, 10, 1006, 1007)),
        new Type(61, 24, 1, keys(314, 4, 1005, 700, 1003, 1012, 1011, 1009, 1017),
                 join(keys(701, 702, 10, 1006, 1007, 1010), range(1013, 1016))),
        new Type(63, 22, 1, keys(314, 4, 1001, 700, 1009), keys(701, 702, 10, 1006, 1007)),
        new Type(76, 20, 1, keys(314, 4, 1312, 1316, 1317, 1318), keys(1306, 1307, 1308, 1309, 1310, 1311, 1315)),
        new Type(77, 20, 1, keys(314, 4, 1304, 1305, 1316, 1317, 1318), keys(1300, 1302, 1301, 1303, 1313, 1314, 1315)),
        new Type(78, 20, 1, keys(314, 4, 1316, 1317, 1318, 1319), keys(1313, 1314)),
        new Type(79, 20, 1, keys(314, 4, 1312, 1316, 1317, 1318, 1319), keys(1313, 1314, 1310, 1311, 1315)),
        new Type(31, 20, 1, join(keys(314, 700, 703, 704, 732, 705), DELAYS, keys(4, 733), range(734, 739),
                                 keys(1316, 1317, 1318), range(740, 743)), keys(701, 702)),
        new Type(32, 20, 1, keys(314, 700, 750, 753, 703, 754, 755, 756, 757, 758, 759, 760, 761, 4, 762),
                 keys(701, 702, 751, 752)),
        new Type(33, 20, 1, keys(4, 700, 314, 773, 770, 775, 776, 778, 779), keys(701, 702, 777, 771, 772, 774)),
        new Type(34, 20, 1, join(keys(4, 314), range(783, 789)), keys(8, 781, 782)),
        new Type(35, 20, 1, join(keys(4, 314), range(802, 808)), keys(800, 801)),
        new Type(36, 20, 1, join(keys(314, 703, 700, 812, 704, 732), DELAYS, keys(4, 813, 733), range(734, 739),
                                 keys(1316, 1317, 1318), range(740, 743)), keys(701, 702, 810, 811, 814)),
        new Type(39, 20, 1, keys(833, 62, 63, 836, 839, 840, 841), keys(830, 831, 832, 837, 838)),
        new Type(62, 25, 1, keys(4, 1120, 1123), keys(1121, 1122)),
        new Type(64, 20, 1, join(keys(314, 4, 700, 1153, 1154, 1155, 1156, 1157, 1158, 1160, 1161, 704, 703), DELAYS,
                                 range(734, 737), range(740, 743), keys(1322, 1332, 1331)),
                 keys(701, 702, 1150, 1151, 1152, 1159, 814, 1333, 1323, 1324, 1325, 1326, 1327, 1328, 1329)),
        new Type(65, 20, 1, keys(314, 4, 700, 1153, 1162, 1163, 1154, 1155, 1156, 1157, 1165, 1167),
                 keys(701, 702, 1150, 1159, 1164, 1166)),
        new Type(66, 20, 1, keys(4, 314, 1174, 1176, 1178, 1180, 1182, 1184, 1186), keys(1170, 1171, 1172)),
    };

    /** What one poll's samples are made of. */
    static final class Context {
        long processId;
        int pollNumber;
        long intervalSeconds;
        long cpuMillis;
        boolean abbreviationSent;
        /** The heap collection level the agent last asked for (key 674 of its request), MEDIUM until then. */
        long heapLevel = 3;
        /** Start times of the in-flight request by its generation (ShopActivity). */
        final java.util.Map<Integer, Long> inflightStarts = new java.util.HashMap<>();
        final ShopActivity activity = new ShopActivity();
    }

    private SampleCatalog() {
    }

    /** The samples that answer a poll with this mask, the abbreviation they use first. */
    static List<Wire.Record> samplesFor(long mask, Context context) {
        List<Wire.Record> out = new ArrayList<>();
        for (Type t : TYPES) {
            if ((mask & (1L << t.bit)) == 0) {
                continue;
            }
            if (!context.abbreviationSent) {
                Wire.Record abbreviation = header(ABBREVIATION, context);
                abbreviation.number(4, context.processId).text(1020, FULL_CLASS_NAME).text(1021, ABBREVIATED);
                out.add(abbreviation);
                context.abbreviationSent = true;
            }
            List<Map<Integer, Object>> given = context.activity.instances(t.type, context);
            int count = given == null ? t.instances : given.size();
            for (int instance = 0; instance < count; instance++) {
                Map<Integer, Object> values = given == null ? Map.of() : given.get(instance);
                Wire.Record r = header(t.type, context);
                for (int key : t.numeric) {
                    Object v = values.get(key);
                    r.number(key, v instanceof Number ? ((Number) v).longValue() : number(key, instance, context));
                }
                for (int key : t.strings) {
                    Object v = values.get(key);
                    r.text(key, v instanceof String ? (String) v : text(key, t.type, instance));
                }
                out.add(r);
            }
        }
        return out;
    }

    static Wire.Record endMarker() {
        return new Wire.Record(Wire.SAMPLE, END_MARKER);
    }

    private static Wire.Record header(int type, Context context) {
        long now = System.currentTimeMillis() / 1000 + SECONDS_1901_TO_1970;
        return new Wire.Record(Wire.SAMPLE, type).number(20, now & 0xFFFFFFFFL).number(21, context.intervalSeconds);
    }

    private static long number(int key, int instance, Context context) {
        switch (key) {
            case 2: return 7 + instance;
            case 4: return context.processId;
            case 316: return context.cpuMillis;
            case 360: return 110;
            case 674: return 2;
            case 700: case 1012: case 1304: case 1305: case 1312: return 1;
            case 813: case 1123: return System.currentTimeMillis();
            case 1061: case 1076: return context.pollNumber;
            case 833: return context.processId;
            default: return (1 + key % 9) * 10L * context.pollNumber + instance;
        }
    }

    private static String text(int key, int type, int instance) {
        switch (key) {
            case 10: case 1313: case 1306: case 1300: return ABBREVIATED;
            case 11: case 1314: case 1308: return "doGet";
            case 320: return "(Ljavax/servlet/http/HttpServletRequest;)V";
            case 301: return instance == 0 ? "main" : "WebContainer : " + instance;
            case 302: return "main";
            case 701: return "DefaultApplication";
            case 702: return "/snoop";
            case 361: return "Profiler is currently not available";
            case 1121: return "WARNING";
            case 1122: return "KWJ0123W Heap threshold exceeded";
            default: return "t" + type + "-k" + key + (instance == 0 ? "" : "-" + instance);
        }
    }
}
