#include "host/protocol/wire_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

std::string PayloadOf(const std::string& frame) {
  return frame.substr(4);
}

TEST(WireFormat, EveryFrameTypeSurvivesTheRoundTrip) {
  const std::vector<TransportFrame> frames = {
      CHelloFrame{"0123abcd", 0xFEDCBA9876543210ull},
      CWelcomeFrame{{"fs_list", "", "app_terminate"}},
      CCallFrame{
          7,
          "fs_copy",
          {std::monostate{}, CScriptNull{}, true, false, -0.5,
           std::numeric_limits<double>::infinity(), std::string("Привет\x01"), std::string()}},
      CCallFrame{8, "dialog_close", {}},
      CReplyFrame{7, "", std::string(70000, 'x')},
      CReplyFrame{9, "DISP_E_TYPEMISMATCH", std::monostate{}},
      CScriptFrame{3, ScriptMode::CallIfDefined, "progress_onprogress", "1000,-5"},
      CScriptFrame{4, ScriptMode::TestForGlobal, "progress_onend", ""},
      CScriptDoneFrame{3, true},
      CDocumentFrame{},
  };
  for (const auto& frame : frames) {
    std::string bytes = EncodeFrame(frame);
    auto decoded = DecodeFramePayload(PayloadOf(bytes));
    ASSERT_TRUE(decoded) << "frame type " << frame.index();
    EXPECT_EQ(EncodeFrame(*decoded), bytes) << "frame type " << frame.index();
  }
}

TEST(WireFormat, RejectsEveryTruncationAndTrailingBytes) {
  std::string payload = PayloadOf(EncodeFrame(CCallFrame{1, "fs_write", {std::string("a"), 2.0}}));
  for (std::size_t size = 0; size < payload.size(); ++size) {
    EXPECT_FALSE(DecodeFramePayload(payload.substr(0, size))) << size;
  }
  EXPECT_FALSE(DecodeFramePayload(payload + "x"));
  EXPECT_FALSE(DecodeFramePayload(std::string("\x63", 1))) << "unknown type";
  // A list count far beyond what the bytes could hold is refused before anything is reserved.
  EXPECT_FALSE(DecodeFramePayload(std::string("\x02\xff\xff\xff\x7f", 5)));
  // Value tags and mode bytes outside their ranges.
  EXPECT_FALSE(DecodeFramePayload(std::string("\x04\x01\0\0\0\0\0\0\0\x09", 10)));
  EXPECT_FALSE(DecodeFramePayload(std::string("\x05\x01\0\0\0\x02\0\0\0\0\0\0\0\0", 14)));
}

TEST(FrameReader, CutsAStreamFedInAnyPiecesIntoItsFrames) {
  std::string stream = EncodeFrame(CDocumentFrame{}) + EncodeFrame(CScriptDoneFrame{5, false}) +
                       EncodeFrame(CReplyFrame{2, "", std::string(300, 'r')});
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{64}, stream.size()}) {
    CFrameReader reader(1024);
    std::vector<std::string> payloads;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      reader.Append(std::string_view(stream).substr(at, piece));
      while (auto payload = reader.Next()) {
        payloads.push_back(*payload);
      }
    }
    ASSERT_EQ(payloads.size(), 3u) << piece;
    EXPECT_TRUE(std::holds_alternative<CReplyFrame>(*DecodeFramePayload(payloads[2])));
    EXPECT_EQ(reader.Pending(), 0u);
    EXPECT_FALSE(reader.Failed());
  }
}

TEST(WireFormat, ACallWithAnyNumberOfArgumentsIsReadWhole) {
  for (std::size_t count : {std::size_t{1024}, std::size_t{1025}, std::size_t{100000}}) {
    CCallFrame call{1, "fs_setRoot", std::vector<ScriptValue>(count, std::string())};
    auto decoded = DecodeFramePayload(PayloadOf(EncodeFrame(call)));
    ASSERT_TRUE(decoded) << count;
    EXPECT_EQ(std::get<CCallFrame>(*decoded).m_arguments.size(), count);
  }
}

TEST(FrameReader, PassesOverAFrameAboveItsLimitAndNamesItsCall) {
  const std::string stream = EncodeFrame(CDocumentFrame{}) +
                             EncodeFrame(CCallFrame{42, "fs_write", {std::string(500, 'x')}}) +
                             EncodeFrame(CScriptDoneFrame{5, true});
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{100}, stream.size()}) {
    CFrameReader reader(64);
    reader.SetPayloadLimit(64, CFrameReader::Oversize::PassOver);
    std::vector<std::string> events;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      reader.Append(std::string_view(stream).substr(at, piece));
      for (;;) {
        if (auto payload = reader.Next()) {
          events.push_back("frame " + std::to_string(DecodeFramePayload(*payload)->index()));
        } else if (auto head = reader.TakePassedOverHead()) {
          events.push_back("passed over call " + std::to_string(*CallIdOfPayloadHead(*head)));
        } else {
          break;
        }
      }
    }
    EXPECT_EQ(events, (std::vector<std::string>{"frame 6", "passed over call 42", "frame 5"}))
        << piece;
    EXPECT_FALSE(reader.Failed());
    EXPECT_EQ(reader.Pending(), 0u);
  }
}

TEST(FrameReader, PassesOverTheFrameItIsToldItCannotHold) {
  const std::string call = EncodeFrame(CCallFrame{9, "fs_write", {std::string(5000, 'x')}});
  CFrameReader reader(1 << 20);
  reader.Append(std::string_view(call).substr(0, 100));
  EXPECT_FALSE(reader.Next());
  ASSERT_TRUE(reader.PassOverCurrentFrame());
  EXPECT_FALSE(reader.TakePassedOverHead()) << "the rest of it has not gone by yet";
  reader.Append(std::string_view(call).substr(100));
  reader.Append(EncodeFrame(CDocumentFrame{}));
  EXPECT_FALSE(reader.Next());
  auto head = reader.TakePassedOverHead();
  ASSERT_TRUE(head);
  EXPECT_EQ(CallIdOfPayloadHead(*head), 9u);
  auto next = reader.Next();
  ASSERT_TRUE(next);
  EXPECT_TRUE(std::holds_alternative<CDocumentFrame>(*DecodeFramePayload(*next)));
}

TEST(FrameReader, FailsForGoodOnAFrameAboveItsLimit) {
  CFrameReader reader(16);
  reader.Append(EncodeFrame(CHelloFrame{std::string(40, 't'), 1}));
  EXPECT_FALSE(reader.Next());
  EXPECT_TRUE(reader.Failed());
  reader.Append(EncodeFrame(CDocumentFrame{}));
  EXPECT_FALSE(reader.Next()) << "nothing after the oversized frame counts";
}

}  // namespace
