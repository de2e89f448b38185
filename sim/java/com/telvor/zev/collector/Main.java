package com.telvor.zev.collector;

import java.io.IOException;
import java.net.InetSocketAddress;
import java.net.Socket;

/**
 * The data-collector stand-in: what runs inside an application server's JVM and reports to the
 * agent. It loads libzevprof, connects to the agent's collector port, introduces itself with a
 * PING and then answers the agent's requests until the agent closes the connection.
 *
 * System properties: zev.collector.host (127.0.0.1), zev.collector.port (65535),
 * zev.collector.pid (the JVM's own process id), zev.collector.profilerLevel and
 * zev.collector.workloadLevel (the native library's build level), zev.collector.pingSource (0),
 * zev.collector.connectWait (seconds to keep trying to connect, 60), zev.collector.retryRefused
 * (false; true tries a refused PING again on a new connection every half second within the
 * connect wait, as a collector does whose server the agent has not yet seen with its process
 * id); the scenario and journal files of the sim (zev.standin.scenario, zev.standin.journal).
 *
 * As a server's process (zev.collector.server names the server) it stays up as the server does:
 * the port comes from the agent's parameter file that the server's JVM options name
 * (com.telvor.zev.instrument.agent_parms, attribute CollectorSessionPort) unless
 * zev.collector.port is given; after every session, accepted or refused, it connects again
 * (zev.collector.retry seconds later, 3), and gives up (status 2) only when no session was
 * accepted for zev.collector.connectWait seconds (600 here). It also writes a record to the
 * server's log file (zev.collector.log) every zev.collector.logSeconds seconds (5), as a busy
 * server does. It ends on SIGTERM, which the stop script sends.
 *
 * Exit status: 0 when the agent ended an accepted session, 1 when it refused the PING, 2 when
 * the stand-in could not start or connect, 3 when the agent sent something that is no frame.
 */
public final class Main {
    private Main() {
    }

    public static void main(String[] args) {
        System.exit(run());
    }

    static int run() {
        try {
            NativeHost.load();
        } catch (UnsatisfiedLinkError e) {
            System.err.println("zevcollector: libzevprof not loaded: " + e.getMessage());
            return 2;
        }
        Session.Settings settings = new Session.Settings();
        long level = NativeHost.buildLevel();
        settings.processId = Long.getLong("zev.collector.pid", NativeHost.processId());
        settings.profilerLevel = Long.getLong("zev.collector.profilerLevel", level);
        settings.workloadLevel = Long.getLong("zev.collector.workloadLevel", level);
        settings.pingSource = Long.getLong("zev.collector.pingSource", 0);
        String host = System.getProperty("zev.collector.host", "127.0.0.1");
        String server = System.getProperty("zev.collector.server");
        Integer port = Integer.getInteger("zev.collector.port");
        if (port == null) {
            port = server == null ? 65535 : AgentParameters.collectorPort();
        }
        if (server == null) {
            long deadline = System.currentTimeMillis() + 1000L * Long.getLong("zev.collector.connectWait", 60);
            boolean retryRefused = Boolean.getBoolean("zev.collector.retryRefused");
            for (;;) {
                int status = session(host, port, deadline, settings);
                if (status != Session.REFUSED || !retryRefused || System.currentTimeMillis() >= deadline) {
                    return status;
                }
                try {
                    Thread.sleep(500);
                } catch (InterruptedException e) {
                    return status;
                }
            }
        }
        ServerLog.start(server);
        long wait = 1000L * Long.getLong("zev.collector.connectWait", 600);
        long retry = 1000L * Long.getLong("zev.collector.retry", 3);
        long lastAccepted = System.currentTimeMillis();
        for (;;) {
            int status = session(host, port, lastAccepted + wait, settings);
            if (status == 2) {
                return 2;
            }
            if (settings.accepted) {
                lastAccepted = System.currentTimeMillis();
                settings.accepted = false;
            } else if (System.currentTimeMillis() >= lastAccepted + wait) {
                System.err.println("zevcollector: no agent took the collector of " + server);
                return 2;
            }
            try {
                Thread.sleep(retry);
            } catch (InterruptedException e) {
                return 2;
            }
        }
    }

    /** One connection and its session: the session's status, 2 when none came before the deadline. */
    private static int session(String host, int port, long deadline, Session.Settings settings) {
        Socket socket = connect(host, port, deadline);
        if (socket == null) {
            return 2;
        }
        try {
            return new Session(socket, settings).run();
        } catch (IOException e) {
            System.err.println("zevcollector: session ended: " + e.getMessage());
            return Session.BROKEN;
        }
    }

    /** A connected socket, or null when none came before the deadline. */
    private static Socket connect(String host, int port, long deadline) {
        for (;;) {
            Socket socket = new Socket();
            try {
                socket.connect(new InetSocketAddress(host, port), 5000);
                return socket;
            } catch (IOException e) {
                closeQuietly(socket);
                if (System.currentTimeMillis() >= deadline) {
                    System.err.println("zevcollector: no session with " + host + ":" + port + ": " + e.getMessage());
                    return null;
                }
            }
            try {
                Thread.sleep(500);
            } catch (InterruptedException e) {
                return null;
            }
        }
    }

    private static void closeQuietly(Socket socket) {
        try {
            socket.close();
        } catch (IOException e) {
            // nothing more to release
        }
    }
}
