// Times a subject and its baseline (and, where asked, a second baseline) side by side in one
// benchmark: batch after batch, in turn, keeping each batch's time. The figures are the medians of the batches, so
// that a batch cut by preemption on a busy machine does not decide them.
//
// Header only; one object per benchmark thread, used from that thread.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

class PairedTiming {
public:
    // Runs the subject's batch, then the baseline's, and keeps both times.
    template <class Subject, class Baseline>
    void batch(Subject&& subject, Baseline&& baseline) {
        const Clock::time_point start = Clock::now();
        subject();
        const Clock::time_point middle = Clock::now();
        baseline();
        const Clock::time_point end = Clock::now();
        subjectNanos.push_back(std::chrono::duration<double, std::nano>(middle - start).count());
        baselineNanos.push_back(std::chrono::duration<double, std::nano>(end - middle).count());
    }
    // As above, then the second baseline's batch.
    template <class Subject, class Baseline, class Second>
    void batch(Subject&& subject, Baseline&& baseline, Second&& second) {
        batch(subject, baseline);
        const Clock::time_point start = Clock::now();
        second();
        secondNanos.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    }

    // Counters "<subject>_ns" and "<baseline>_ns" (median nanoseconds per item of a batch of
    // `perBatch` items) and "<ratio>" (subject / baseline), with the given counter flags.
    void report(benchmark::State& state, int perBatch, const std::string& subject, const std::string& baseline,
                const std::string& ratio,
                benchmark::Counter::Flags flags = benchmark::Counter::kDefaults) {
        const double subjectMedian = median(subjectNanos);
        const double baselineMedian = median(baselineNanos);
        if (subjectMedian <= 0 || baselineMedian <= 0) return;
        state.counters[subject + "_ns"] = benchmark::Counter(subjectMedian / perBatch, flags);
        state.counters[baseline + "_ns"] = benchmark::Counter(baselineMedian / perBatch, flags);
        state.counters[ratio] = benchmark::Counter(subjectMedian / baselineMedian, flags);
    }
    // Counters "<second>_ns" and "<ratio>" (subject / second baseline).
    void reportSecond(benchmark::State& state, int perBatch, const std::string& second, const std::string& ratio,
                      benchmark::Counter::Flags flags = benchmark::Counter::kDefaults) {
        const double subjectMedian = median(subjectNanos);
        const double secondMedian = median(secondNanos);
        if (subjectMedian <= 0 || secondMedian <= 0) return;
        state.counters[second + "_ns"] = benchmark::Counter(secondMedian / perBatch, flags);
        state.counters[ratio] = benchmark::Counter(subjectMedian / secondMedian, flags);
    }

private:
    using Clock = std::chrono::steady_clock;

    static double median(std::vector<double>& times) {
        if (times.empty()) return 0;
        const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
        std::nth_element(times.begin(), middle, times.end());
        return *middle;
    }

    std::vector<double> subjectNanos;
    std::vector<double> baselineNanos;
    std::vector<double> secondNanos;
};
