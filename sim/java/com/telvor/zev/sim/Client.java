package com.telvor.zev.sim;

import java.util.ArrayList;

/**
 * The calls every family client answers alike. Only the calls whose JNI descriptors hold no
 * family class live here; the family classes add their factories and the calls that answer
 * their own sample class. Errors reach the caller as the family's client exception, which the
 * engine throws.
 */
public abstract class Client {
    protected final Engine engine;

    protected Client(Engine engine) {
        this.engine = engine;
    }

    public void setDelimiter(char delimiter) {
        engine.setDelimiter(delimiter);
    }

    public String getLocalHostName() {
        return engine.localHostName();
    }

    public void setInstruLevel(String server, String[] pmiPath, int level) {
        engine.setInstruLevel(server, pmiPath, level);
    }

    public String getInstrumentationLevels(String server) {
        return engine.instrumentationLevels(server);
    }

    public ArrayList<Object> takeSamples(String server) {
        return engine.takeSamples(server);
    }

    public void getRemoteReferences() {
        engine.plain("getRemoteReferences");
    }

    public void cleanup() {
        engine.plain("cleanup");
    }
}
