package com.telvor.zev.collector;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * What the data collector reads of the agent's parameter file, which the server's JVM options
 * name (com.telvor.zev.instrument.agent_parms): the agent's collector session port.
 */
final class AgentParameters {
    static final String PROPERTY = "com.telvor.zev.instrument.agent_parms";
    /** The agent's default port, also taken for 0 or a file without the attribute. */
    static final int DEFAULT_PORT = 65535;
    private static final Pattern PORT = Pattern.compile("\\sCollectorSessionPort\\s*=\\s*\"\\s*(\\d{1,5})\\s*\"");

    private AgentParameters() {
    }

    static int collectorPort() {
        String file = System.getProperty(PROPERTY, "");
        if (file.isEmpty()) {
            return DEFAULT_PORT;
        }
        try {
            Matcher m = PORT.matcher(new String(Files.readAllBytes(Paths.get(file)), StandardCharsets.UTF_8));
            int port = m.find() ? Integer.parseInt(m.group(1)) : 0;
            return port > 0 && port <= 65535 ? port : DEFAULT_PORT;
        } catch (IOException e) {
            System.err.println("zevcollector: the agent's parameter file is not readable: " + e.getMessage());
            return DEFAULT_PORT;
        }
    }
}
