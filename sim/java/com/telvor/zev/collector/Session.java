package com.telvor.zev.collector;

import com.telvor.zev.sim.Journal;
import com.telvor.zev.sim.Scenario;

import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.EOFException;
import java.io.IOException;
import java.net.Socket;
import java.util.List;

/**
 * One collector session: the PING that introduces the stand-in, then every request of the
 * agent answered as the scenario asks (a rule named after the request type; the PING's own rule
 * is "Ping"), until the agent closes the connection. Every frame sent and received is
 * journalled, decoded, under the family "collector".
 */
final class Session {
    /** How a session ended: the exit status of the stand-in. */
    static final int ENDED = 0;
    static final int REFUSED = 1;
    static final int BROKEN = 3;

    private final Socket socket;
    private final DataInputStream in;
    private final DataOutputStream out;
    private final Settings settings;
    private final AppTrace trace = new AppTrace();
    private final SampleCatalog.Context context = new SampleCatalog.Context();
    private long nextCorrelator = 1;
    private long lastPollMillis;

    static final class Settings {
        long processId;
        long profilerLevel;
        long workloadLevel;
        long pingSource;
        long sampleInterval = 60;
        /** Set when the agent took a PING of this process. */
        boolean accepted;
    }

    /** A text the journal writes as it stands. */
    private static final class Described {
        private final String text;

        Described(String text) {
            this.text = text;
        }

        @Override
        public String toString() {
            return text;
        }
    }

    Session(Socket socket, Settings settings) throws IOException {
        this.socket = socket;
        this.settings = settings;
        this.in = new DataInputStream(socket.getInputStream());
        this.out = new DataOutputStream(socket.getOutputStream());
        context.processId = settings.processId;
    }

    int run() throws IOException {
        try {
            Integer handshake = handshake();
            if (handshake != null) {
                return handshake;
            }
            for (;;) {
                Wire.Record request = receive();
                if (request == null) {
                    return ENDED;
                }
                if (!answer(request)) {
                    return ENDED;
                }
            }
        } catch (Wire.MalformedException e) {
            journal("broken", e.getMessage());
            return BROKEN;
        } catch (java.net.SocketException e) {
            // The agent closed the connection while an answer was being written (it cuts a
            // poll in flight when it stops): the session ended as when it closes between
            // requests.
            journal("closed", e.getMessage());
            return ENDED;
        } finally {
            trace.abandon();
            socket.close();
        }
    }

    /** Sends the PING and reads the agent's answer; null when the session goes on. */
    private Integer handshake() throws IOException {
        Scenario.Rule rule = Scenario.match("Ping", "*");
        if (rule != null && rule.delayMs > 0) {
            sleep(rule.delayMs);
        }
        Scenario.Action action = rule == null ? Scenario.Action.PASS : rule.action;
        switch (action) {
            case CLOSE:
                journal("closed", "by the scenario");
                return ENDED;
            case SILENCE:
                return waitForEnd();
            case MALFORMED:
                sendRaw(rule.bytes);
                return waitForEnd();
            default:
                break;
        }
        long id = rule != null && rule.correlator != null ? rule.correlator : nextCorrelator++;
        send(ping(id));
        Wire.Record response = receive();
        if (response == null) {
            return REFUSED;
        }
        if (response.kind != RequestTypes.RESPONSE || response.valueOf(14, 2) != 2) {
            waitForEnd();
            return REFUSED;
        }
        // The agent's abbreviations start afresh with every PING.
        context.abbreviationSent = false;
        settings.accepted = true;
        return null;
    }

    private Wire.Record ping(long id) {
        Wire.Record ping = new Wire.Record(Wire.REQUEST, RequestTypes.PING).number(13, id)
            .number(4, settings.processId).number(24, settings.profilerLevel);
        if (settings.workloadLevel != 0) {
            ping.number(25, settings.workloadLevel);
        }
        if (settings.pingSource != 0) {
            ping.number(1340, settings.pingSource);
        }
        return ping;
    }

    /** Answers one request; false when the scenario closes the connection. */
    private boolean answer(Wire.Record request) throws IOException {
        if (request.dataType != Wire.REQUEST) {
            return true;
        }
        Scenario.Rule rule = Scenario.match(RequestTypes.name(request.kind), "*");
        if (rule != null && rule.delayMs > 0) {
            sleep(rule.delayMs);
        }
        long id = request.valueOf(13, 0);
        if (rule != null && rule.correlator != null) {
            id = rule.correlator;
        }
        Scenario.Action action = rule == null ? Scenario.Action.PASS : rule.action;
        switch (action) {
            case CLOSE:
                journal("closed", "by the scenario");
                return false;
            case SILENCE:
                return true;
            case MALFORMED:
                sendRaw(rule.bytes);
                return true;
            case REFUSE:
                send(response(id, false, rule.intValue, rule.text));
                return true;
            default:
                break;
        }
        if (request.kind == RequestTypes.POLL) {
            poll(request, rule);
            return true;
        }
        if (request.kind == 3) {
            settings.sampleInterval = Math.max(1, request.valueOf(23, settings.sampleInterval));
        }
        if (request.kind == RequestTypes.HEAP_COLLECTION) {
            context.heapLevel = request.valueOf(674, context.heapLevel);
        }
        int refusal = 0;
        if (request.kind == RequestTypes.START_TRACE) {
            refusal = startTrace(request);
        } else if (request.kind == RequestTypes.STOP_TRACE) {
            trace.stop();
        }
        send(refusal == 0 ? response(id, true, 0, "") : response(id, false, refusal, ""));
        return true;
    }

    private void poll(Wire.Record request, Scenario.Rule rule) throws IOException {
        if (rule != null && rule.pingFirst) {
            send(ping(nextCorrelator++));
            receive();
        }
        long now = System.currentTimeMillis();
        context.pollNumber++;
        context.intervalSeconds = lastPollMillis == 0 ? settings.sampleInterval
                                                      : Math.max(1, (now - lastPollMillis) / 1000);
        lastPollMillis = now;
        context.cpuMillis = NativeHost.threadCpuMicros() / 1000;
        List<Wire.Record> samples = rule != null && rule.action == Scenario.Action.ROWS
            ? givenSamples(rule) : SampleCatalog.samplesFor(request.valueOf(1, 0), context);
        for (Wire.Record sample : samples) {
            send(sample);
        }
        send(SampleCatalog.endMarker());
    }

    /** The scenario's rows: KEY=VALUE lines, a value in double quotes being a string field. */
    private static List<Wire.Record> givenSamples(Scenario.Rule rule) {
        List<Wire.Record> out = new java.util.ArrayList<>();
        for (String row : rule.rows) {
            Wire.Record sample = new Wire.Record(Wire.SAMPLE, rule.type);
            for (String line : row.split("\n")) {
                int eq = line.indexOf('=');
                if (eq <= 0) {
                    continue;
                }
                int key = Integer.parseInt(line.substring(0, eq).strip());
                String value = line.substring(eq + 1).strip();
                if (value.length() >= 2 && value.startsWith("\"") && value.endsWith("\"")) {
                    sample.text(key, value.substring(1, value.length() - 1));
                } else {
                    sample.number(key, Long.parseLong(value));
                }
            }
            out.add(sample);
        }
        return out;
    }

    private int startTrace(Wire.Record request) {
        if (trace.active()) {
            return 103;
        }
        try {
            trace.start(request.textOf(660), request.textOf(666), (int) request.valueOf(662, 0), settings.processId);
            return 0;
        } catch (IOException e) {
            journal("trace", e.toString());
            return 106;
        }
    }

    private static Wire.Record response(long id, boolean ok, long data, String text) {
        Wire.Record r = new Wire.Record(Wire.REQUEST, RequestTypes.RESPONSE).number(13, id).number(14, ok ? 2 : 1);
        if (data != 0) {
            r.number(15, data);
        }
        if (text != null && !text.isEmpty()) {
            r.text(28, text);
        }
        return r;
    }

    /** Reads until the agent closes the connection; what arrives is journalled, not answered. */
    private int waitForEnd() throws IOException {
        try {
            while (receive() != null) {
                // nothing to answer
            }
        } catch (Wire.MalformedException e) {
            journal("broken", e.getMessage());
        }
        return ENDED;
    }

    /** The next record, or null at the end of the stream (or a reset). */
    private Wire.Record receive() throws IOException {
        byte[] payload;
        try {
            payload = Wire.readFrame(in);
        } catch (EOFException e) {
            journal("closed", "by the agent");
            return null;
        } catch (java.net.SocketException e) {
            journal("closed", e.getMessage());
            return null;
        }
        Wire.Record record = Wire.decode(payload);
        journal("received", describe(record));
        return record;
    }

    private void send(Wire.Record record) throws IOException {
        Wire.writeFrame(out, Wire.encode(record));
        journal("sent", describe(record));
    }

    private void sendRaw(byte[] bytes) throws IOException {
        out.write(bytes);
        out.flush();
        StringBuilder hex = new StringBuilder();
        for (byte b : bytes) {
            hex.append(hex.length() == 0 ? "" : " ").append(String.format("%02X", b & 0xFF));
        }
        journal("sent", "raw " + hex);
    }

    private static String describe(Wire.Record record) {
        String kind = record.dataType == Wire.REQUEST ? RequestTypes.name(record.kind)
                    : record.dataType == Wire.SAMPLE ? "Sample" + record.kind
                    : "DataType" + record.dataType + "." + record.kind;
        return record.describe(kind);
    }

    private static void journal(String event, String text) {
        Journal.record("collector", event, new Described(text));
    }

    private static void sleep(long millis) {
        try {
            Thread.sleep(millis);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
