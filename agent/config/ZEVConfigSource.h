// What the subsystems below the agent read of its parameters: the agent-wide set, the set
// of a named server, whether the file excludes a server, and the path of the file.
//
// Seam of the library order: the agent (ZEVAgent, in core) implements it, so the process
// environment answers it from the agent's construction to its deletion; current() is null
// before and after, and in a process whose environment is not an agent (a tool, or a test
// that hosts servers on a bare environment or on an environment of its own that implements
// this). Callers treat null as "no configuration", exactly as they treat "no agent".
//
// Ownership: the parameter objects stay the source's; callers borrow them. Locking: the
// source fills its parameters before any other thread exists and only reads them after,
// so every call may come from any thread without a lock.
#pragma once

class ZEVAgentConfigParms;
class ZEVAppServerConfigParms;

class ZEVConfigSource {
public:
    // The source of this process, or null (see above).
    static ZEVConfigSource* current();

    // The agent-wide parameters; null without configuration.
    virtual ZEVAgentConfigParms* getConfigParms() const = 0;
    // The named server's set, or the default set for a name the file does not list (also
    // for a null name); null without configuration.
    virtual ZEVAppServerConfigParms* getConfigParms(const char* serverName) const = 0;
    // 1 when the file excludes the server; 0 without configuration.
    virtual int isExcludedFromMonitoring(const char* serverName) const = 0;
    // The parameter file's path as the agent was started with it ("" when none).
    virtual const char* getAgentParmFilePath() const = 0;

protected:
    ~ZEVConfigSource() = default;
};
