#include "platform/messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

using platform::dropped_messages;
using platform::kept_messages_limit;
using platform::scoped_message_file;
using platform::send_message;
using platform::take_messages;

// Without a file the messages are kept, in order, until taken; taking
// forgets them. Nothing reaches standard output or standard error.
TEST(Messages, KeptForTheCallerUntilTaken) {
    take_messages();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    send_message("\n*** DBF error 13 - DBFOPEN: Error opening file\n");
    send_message("second");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(take_messages(), "\n*** DBF error 13 - DBFOPEN: Error opening file\nsecond");
    EXPECT_EQ(take_messages(), "");
}

// A scoped file takes the messages at once and gives the sink back as it
// found it, also when scopes nest.
TEST(Messages, AScopedFileTakesThemAndRestoresTheSink) {
    take_messages();
    std::FILE* outer = std::tmpfile();
    std::FILE* inner = std::tmpfile();
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    {
        scoped_message_file a(outer);
        send_message("a1 ");
        {
            scoped_message_file b(inner);
            send_message("b");
            {
                scoped_message_file kept(nullptr);
                send_message("kept");
            }
        }
        send_message("a2");
    }
    send_message("after");
    auto contents = [](std::FILE* f) {
        std::rewind(f);
        std::string s;
        for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(c));
        std::fclose(f);
        return s;
    };
    EXPECT_EQ(contents(outer), "a1 a2");
    EXPECT_EQ(contents(inner), "b");
    EXPECT_EQ(take_messages(), "keptafter");
}

// Each thread has its own sink: a message sent on one is neither kept nor
// written by another's.
TEST(Messages, EachThreadHasItsOwnSink) {
    take_messages();
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    scoped_message_file here(file);
    std::string there;
    std::thread t([&] {
        send_message("there");
        there = take_messages();
    });
    t.join();
    EXPECT_EQ(there, "there");
    EXPECT_EQ(std::ftell(file), 0);
    std::fclose(file);
}

// Past the limit whole messages are counted, not kept: a library failing on
// every record of a large table cannot fill the memory.
TEST(Messages, KeptUpToTheLimitAndTheRestCounted) {
    take_messages();
    const std::string line(100, 'x');
    const std::size_t fit = kept_messages_limit / line.size();
    for (std::size_t i = 0; i < fit + 5; ++i) send_message(line);
    EXPECT_EQ(dropped_messages(), 5u);
    const std::string kept = take_messages();
    EXPECT_EQ(kept.size(), fit * line.size());
    EXPECT_EQ(dropped_messages(), 0u);
}

// A host's handler takes every message a sink keeps, as it is sent: those
// past the limit too (the handler holds no memory of the library's), none
// that a file takes; null stops it and the messages are still kept.
TEST(Messages, AHandlerTakesEachKeptMessageUntilStopped) {
    take_messages();
    std::string taken;
    auto take = [](void* context, const char* text) { *static_cast<std::string*>(context) += std::string(text) + "|"; };
    platform::set_message_handler(take, &taken);
    send_message("\n*** WKS error 38 - WKSOPEN: Error opening file\n");
    const std::string line(kept_messages_limit, 'x');
    send_message(line);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        scoped_message_file to_file(file);
        send_message("to the file");
    }
    std::fclose(file);
    platform::set_message_handler(nullptr, &taken);
    send_message("after");
    EXPECT_EQ(taken, "\n*** WKS error 38 - WKSOPEN: Error opening file\n|" + line + "|");
    EXPECT_EQ(dropped_messages(), 1u);
    EXPECT_EQ(take_messages(), "\n*** WKS error 38 - WKSOPEN: Error opening file\nafter");
}
