// A test thread that runs commands one at a time inside one protected scope, so it has a
// thread object and a recovery element for its whole life, as a framework thread has while
// it serves a request. A command that raises answers RaisedBase plus the return code of the
// raised exception.
#pragma once

#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVLock.h"
#include "agent/runtime/ZEVRecoverableThread.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVThreadRecoveryEnvironmentElement.h"
#include "platform/services/JEX6.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <pthread.h>
#include <thread>

class LockActor {
public:
    static constexpr int RaisedBase = 1000;
    static constexpr int TimedOut = -1;

    LockActor() : worker([this] { run(); }) { ready.get_future().wait(); }
    ~LockActor() {
        {
            std::lock_guard<std::mutex> hold(mutex);
            stopping = true;
        }
        wake.notify_all();
        worker.join();
    }
    LockActor(const LockActor&) = delete;
    LockActor& operator=(const LockActor&) = delete;

    // Queues a command; its result comes through the future.
    std::future<int> post(std::function<int()> command) {
        std::packaged_task<int()> task([command] {
            int result = 0;
            if (!JEX6_Protect([&] { result = command(); })) {
                ZEVThreadRecoveryEnvironmentElement* element =
                    ZEVAgentEnvironment::getEnvironment()->getCurrentRecoveryElement();
                result = RaisedBase +
                         static_cast<int>(static_cast<unsigned>(
                             element->getCurrentException()->getReturnCode()));
            }
            return result;
        });
        std::future<int> result = task.get_future();
        {
            std::lock_guard<std::mutex> hold(mutex);
            commands.push_back(std::move(task));
        }
        wake.notify_all();
        return result;
    }

    // Runs a command and waits for its result (TimedOut after a generous limit).
    int call(std::function<int()> command) { return await(post(std::move(command))); }

    static int await(std::future<int> result) {
        if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return TimedOut;
        return result.get();
    }

    pthread_t id() const { return threadId; }
    const ZEVThread* object() const {
        return ZEVAgentEnvironment::getEnvironment()->findThread(&threadId);
    }

    // Polls until the actor's thread object says it waits for a lock. Nothing posts an event
    // when a thread starts to wait, so this is the one place the tests poll.
    bool waitUntilWaitingForLock() const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const ZEVThread* thread = object();
            if (thread && thread->getState() == ZEVThread::WaitingForLock) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Ends every hold the actor may still have of a lock when the scope ends, on every path:
    // an assertion that returns early must not leave another actor waiting for the lock,
    // or that actor's join would never end. The release is queued, not awaited, so it comes
    // after a request of this actor that is still waiting. Declare it after the actors.
    class ReleaseAtExit {
    public:
        ReleaseAtExit(LockActor& a, ZEVLock& l) : actor(a), lock(l) {}
        ~ReleaseAtExit() {
            ZEVLock* l = &lock;
            // Twice: a converted hold is held both ways.
            actor.post([l] {
                l->release(ZEVAllHolds);
                l->release(ZEVAllHolds);
                return 0;
            });
        }
        ReleaseAtExit(const ReleaseAtExit&) = delete;
        ReleaseAtExit& operator=(const ReleaseAtExit&) = delete;

    private:
        LockActor& actor;
        ZEVLock& lock;
    };

private:
    void run() {
        threadId = pthread_self();
        ZEVProtect("ZEVTLOCK", "LockActor::run", [this] {
            ready.set_value();
            for (;;) {
                std::packaged_task<int()> task;
                {
                    std::unique_lock<std::mutex> hold(mutex);
                    wake.wait(hold, [this] { return stopping || !commands.empty(); });
                    if (commands.empty()) return;
                    task = std::move(commands.front());
                    commands.pop_front();
                }
                task();
            }
        });
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::packaged_task<int()>> commands;
    bool stopping = false;
    std::promise<void> ready;
    pthread_t threadId{};
    std::thread worker;
};
