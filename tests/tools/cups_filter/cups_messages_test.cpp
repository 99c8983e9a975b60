// The filter's message lines: whole lines that cupsd reads as one message
// each, whatever text went into them and however they were written.
#include "tools/cups_filter/cups_messages.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

TEST(CupsMessages, ALineIsOneShortLineWhateverItsText) {
  using cups_filter::MessageLine;
  EXPECT_EQ(MessageLine("INFO", "3 labels on 1 page"), "INFO: tessivotopdf: 3 labels on 1 page\n");
  // A value that did not go through Quoted still cannot end the line.
  EXPECT_EQ(MessageLine("ERROR", "stock x\nSTATE: paused"),
            "ERROR: tessivotopdf: stock x\\x0ASTATE: paused\n");
  // A quoted value is not escaped twice.
  EXPECT_EQ(MessageLine("ERROR", "stock " + cups_filter::Quoted("a\\b\n")),
            "ERROR: tessivotopdf: stock \"a\\\\b\\x0A\"\n");

  std::string letters = "x";  // then two bytes each, one of them across the cut
  for (int i = 0; i < 700; ++i) letters += "é";
  for (const std::string& text : {std::string(5000, 'x'), std::string(2500, '\n'), letters}) {
    const std::string line = MessageLine("WARNING", text);
    EXPECT_LT(line.size(), 1024u);
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_TRUE(line.ends_with("...\n")) << line;
    // Cut at a character: what is left is well-formed.
    EXPECT_FALSE(printing::HoldsControls(line.substr(0, line.size() - 1))) << line;
  }
}

// What each write(2) of the buffer sent: a packet socket keeps the writes
// apart, as a pipe would not show them.
std::vector<std::string> Writes(const auto& write) {
  int fds[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  {
    cups_filter::LineWriteBuffer buffer(fds[0]);
    std::ostream out(&buffer);
    write(out);
  }
  ::close(fds[0]);
  std::vector<std::string> writes;
  char data[4096];
  for (ssize_t n; (n = ::read(fds[1], data, sizeof data)) > 0;)
    writes.emplace_back(data, static_cast<std::size_t>(n));
  ::close(fds[1]);
  return writes;
}

TEST(CupsMessages, EachLineGoesOutInOneWrite) {
  // Pieces, characters and several lines in one call; the rest at the end.
  const auto writes = Writes([](std::ostream& out) {
    out << "INFO: "
        << "tessivotopdf: " << 3 << " labels" << '\n';
    out << "WARNING: a\nWARNING: b\nERROR: c";
  });
  EXPECT_EQ(writes, (std::vector<std::string>{"INFO: tessivotopdf: 3 labels\n", "WARNING: a\n",
                                              "WARNING: b\n", "ERROR: c"}));

  const auto lines = Writes([](std::ostream& out) {
    cups_filter::Messages messages{out};
    messages.Error("unknown label stock " + cups_filter::Quoted(std::string(3000, 'y')));
    messages.Info("done");
  });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("ERROR: tessivotopdf: unknown label stock \"yyy"));
  EXPECT_EQ(lines[1], "INFO: tessivotopdf: done\n");
}

}  // namespace
