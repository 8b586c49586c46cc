// The run's end: the first end noted holds, and a chosen end is never said.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_end.h"

namespace {

TEST(RunEnd, TheFirstEndNotedHolds) {
    struct Case {
        const char* name;
        std::vector<std::string> notes;  // "chosen" notes the player's end
        std::string said;
    } cases[] = {
        {"nothing", {}, ""},
        {"one failure", {"the character list did not come"}, "the character list did not come"},
        {"the first of two failures",
         {"the start reply did not come", "the game server closed the connection"},
         "the start reply did not come"},
        {"a failure after the player's quit",
         {"chosen", "the game server closed the connection"},
         ""},
        {"the player's close after a failure",
         {"the game server closed the connection", "chosen"},
         "the game server closed the connection"},
        {"a failure without words", {""}, "the run failed"},
    };
    for (const Case& c : cases) {
        // The noted end is state shared by the whole program, so without this the end of one case
        // would hold through the next.
        ResetRunEnd();
        for (const std::string& n : c.notes) {
            if (n == "chosen")
                NoteChosenEnd();
            else
                NoteFailedEnd(n);
        }
        // An empty answer means either no end or a chosen one, so a failure noted without words
        // has to come back as "the run failed" to be told apart from them.
        EXPECT_EQ(FailedEnd(), c.said) << c.name;
    }
    // The last case left a failure behind, so this shows that the reset itself forgets it.
    ResetRunEnd();
    EXPECT_EQ(FailedEnd(), "");
}

}  // namespace
