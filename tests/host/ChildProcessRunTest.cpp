// The helper the host tests judge the host's ending with: a crash or a hang must not read as success.
#include "support/ChildProcessRun.h"

#include <gtest/gtest.h>

TEST (ChildProcessRun, ReportsExitCodesSignalsAndHangsApart)
{
    const struct
    {
        const char* script;
        int timeoutMs;
        const char* ending;
        const char* output;
    } cases[] = {
        { "echo done; exit 0", 5000, "exit 0", "done\n" },
        { "echo partial; exit 3", 5000, "exit 3", "partial\n" },
        { "echo bye; kill -SEGV $$", 5000, "signal 11 (Segmentation fault)", "bye\n" },
        { "exec sleep 10", 200, "timed out", "" },
    };

    for (const auto& c : cases)
    {
        const auto run = ChildProcessRun::run ({ "/bin/sh", "-c", c.script }, ChildProcessRun::Capture::standardOutput, c.timeoutMs);
        EXPECT_EQ (run.ending, c.ending) << c.script;
        EXPECT_EQ (run.output, c.output) << c.script;
    }
}
