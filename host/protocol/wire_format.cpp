#include "host/protocol/wire_format.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace {

enum class FrameType : std::uint8_t {
  Hello = 1,
  Welcome = 2,
  Call = 3,
  Reply = 4,
  Script = 5,
  ScriptDone = 6,
  Document = 7,
};

enum class ValueTag : std::uint8_t {
  Undefined = 0,
  Null = 1,
  False = 2,
  True = 3,
  Number = 4,
  String = 5
};

// The fewest bytes an item of a list takes in a frame: a value's tag, a text's length. A count
// is believed only as far as the frame's remaining bytes can back it, so that a crafted count
// cannot reserve memory the frame does not hold, while any real list (a call with thousands of
// arguments) is read whole and answered by the bridge.
constexpr std::size_t kMinValueBytes = 1;
constexpr std::size_t kMinTextBytes = 4;

class CWriter {
 public:
  // Room for the length, filled in by Finish; most frames fit the reserve.
  CWriter() {
    m_bytes.reserve(64);
    m_bytes.append(4, '\0');
  }
  void Byte(std::uint8_t value) { m_bytes += static_cast<char>(value); }
  void U32(std::uint32_t value) { Unsigned(value); }
  void U64(std::uint64_t value) { Unsigned(value); }
  void Text(std::string_view text) {
    U32(static_cast<std::uint32_t>(text.size()));
    m_bytes.append(text);
  }
  void Value(const ScriptValue& value) {
    if (std::holds_alternative<CScriptNull>(value)) {
      Byte(static_cast<std::uint8_t>(ValueTag::Null));
    } else if (auto* flag = std::get_if<bool>(&value)) {
      Byte(static_cast<std::uint8_t>(*flag ? ValueTag::True : ValueTag::False));
    } else if (auto* number = std::get_if<double>(&value)) {
      Byte(static_cast<std::uint8_t>(ValueTag::Number));
      U64(std::bit_cast<std::uint64_t>(*number));
    } else if (auto* text = std::get_if<std::string>(&value)) {
      Byte(static_cast<std::uint8_t>(ValueTag::String));
      Text(*text);
    } else {
      Byte(static_cast<std::uint8_t>(ValueTag::Undefined));
    }
  }
  std::string Finish() {
    const auto size = static_cast<std::uint32_t>(m_bytes.size() - 4);
    for (int i = 0; i < 4; ++i) {
      m_bytes[i] = static_cast<char>(size >> (8 * i));
    }
    return std::move(m_bytes);
  }

 private:
  template <typename T>
  void Unsigned(T value) {
    char bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      bytes[i] = static_cast<char>(value >> (8 * i));
    }
    m_bytes.append(bytes, sizeof bytes);
  }

  std::string m_bytes;
};

// Reads fields from a payload; every read fails (and stays failed) past the end.
class CParser {
 public:
  explicit CParser(std::string_view bytes) : m_bytes(bytes) {}

  bool Byte(std::uint8_t& value) {
    if (m_bytes.size() - m_at < 1) {
      return false;
    }
    value = static_cast<std::uint8_t>(m_bytes[m_at++]);
    return true;
  }
  template <typename T>
  bool Unsigned(T& value) {
    static_assert(std::is_unsigned_v<T>);
    if (m_bytes.size() - m_at < sizeof(T)) {
      return false;
    }
    value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      value |= static_cast<T>(static_cast<std::uint8_t>(m_bytes[m_at + i])) << (8 * i);
    }
    m_at += sizeof(T);
    return true;
  }
  bool Text(std::string& text) {
    std::uint32_t size = 0;
    if (!Unsigned(size) || m_bytes.size() - m_at < size) {
      return false;
    }
    text.assign(m_bytes.substr(m_at, size));
    m_at += size;
    return true;
  }
  bool Value(ScriptValue& value) {
    std::uint8_t tag = 0;
    if (!Byte(tag)) {
      return false;
    }
    switch (static_cast<ValueTag>(tag)) {
      case ValueTag::Undefined:
        value = std::monostate{};
        return true;
      case ValueTag::Null:
        value = CScriptNull{};
        return true;
      case ValueTag::False:
      case ValueTag::True:
        value = static_cast<ValueTag>(tag) == ValueTag::True;
        return true;
      case ValueTag::Number: {
        std::uint64_t bits = 0;
        if (!Unsigned(bits)) {
          return false;
        }
        value = std::bit_cast<double>(bits);
        return true;
      }
      case ValueTag::String: {
        std::string text;
        if (!Text(text)) {
          return false;
        }
        value = std::move(text);
        return true;
      }
    }
    return false;
  }
  bool Count(std::uint32_t& count, std::size_t minItemBytes) {
    return Unsigned(count) && count <= (m_bytes.size() - m_at) / minItemBytes;
  }
  bool AtEnd() const { return m_at == m_bytes.size(); }

 private:
  std::string_view m_bytes;
  std::size_t m_at = 0;
};

void Encode(CWriter& out, const CHelloFrame& frame) {
  out.Byte(static_cast<std::uint8_t>(FrameType::Hello));
  out.Text(frame.m_token);
  out.U64(frame.m_pageId);
}

void Encode(CWriter& out, const CWelcomeFrame& frame) {
  out.Byte(static_cast<std::uint8_t>(FrameType::Welcome));
  out.U32(static_cast<std::uint32_t>(frame.m_methodNames.size()));
  for (const auto& name : frame.m_methodNames) {
    out.Text(name);
  }
}

void Encode(CWriter& out, const CCallFrame& frame) {
  out.Byte(static_cast<std::uint8_t>(FrameType::Call));
  out.U32(frame.m_callId);
  out.Text(frame.m_method);
  out.U32(static_cast<std::uint32_t>(frame.m_arguments.size()));
  for (const auto& argument : frame.m_arguments) {
    out.Value(argument);
  }
}

void Encode(CWriter& out, const CReplyFrame& frame) {
  out.Byte(static_cast<std::uint8_t>(FrameType::Reply));
  out.U32(frame.m_callId);
  out.Text(frame.m_error);
  out.Value(frame.m_value);
}

void Encode(CWriter& out, const CScriptFrame& frame) {
  out.Byte(static_cast<std::uint8_t>(FrameType::Script));
  out.U32(frame.m_scriptId);
  out.Byte(static_cast<std::uint8_t>(frame.m_mode));
  out.Text(frame.m_function);
  out.Text(frame.m_argumentText);
}

void Encode(CWriter& out, const CScriptDoneFrame& frame) {
  out.Byte(static_cast<std::uint8_t>(FrameType::ScriptDone));
  out.U32(frame.m_scriptId);
  out.Byte(frame.m_found ? 1 : 0);
}

void Encode(CWriter& out, const CDocumentFrame&) {
  out.Byte(static_cast<std::uint8_t>(FrameType::Document));
}

std::optional<TransportFrame> Decode(CParser& in, FrameType type) {
  switch (type) {
    case FrameType::Hello: {
      CHelloFrame frame;
      if (in.Text(frame.m_token) && in.Unsigned(frame.m_pageId)) {
        return frame;
      }
      return std::nullopt;
    }
    case FrameType::Welcome: {
      CWelcomeFrame frame;
      std::uint32_t count = 0;
      if (!in.Count(count, kMinTextBytes)) {
        return std::nullopt;
      }
      frame.m_methodNames.resize(count);
      for (auto& name : frame.m_methodNames) {
        if (!in.Text(name)) {
          return std::nullopt;
        }
      }
      return frame;
    }
    case FrameType::Call: {
      CCallFrame frame;
      std::uint32_t count = 0;
      if (!in.Unsigned(frame.m_callId) || !in.Text(frame.m_method) ||
          !in.Count(count, kMinValueBytes)) {
        return std::nullopt;
      }
      frame.m_arguments.resize(count);
      for (auto& argument : frame.m_arguments) {
        if (!in.Value(argument)) {
          return std::nullopt;
        }
      }
      return frame;
    }
    case FrameType::Reply: {
      CReplyFrame frame;
      if (in.Unsigned(frame.m_callId) && in.Text(frame.m_error) && in.Value(frame.m_value)) {
        return frame;
      }
      return std::nullopt;
    }
    case FrameType::Script: {
      CScriptFrame frame;
      std::uint8_t mode = 0;
      if (!in.Unsigned(frame.m_scriptId) || !in.Byte(mode) || mode > 1 ||
          !in.Text(frame.m_function) || !in.Text(frame.m_argumentText)) {
        return std::nullopt;
      }
      frame.m_mode = static_cast<ScriptMode>(mode);
      return frame;
    }
    case FrameType::ScriptDone: {
      CScriptDoneFrame frame;
      std::uint8_t found = 0;
      if (!in.Unsigned(frame.m_scriptId) || !in.Byte(found) || found > 1) {
        return std::nullopt;
      }
      frame.m_found = found == 1;
      return frame;
    }
    case FrameType::Document:
      return CDocumentFrame{};
  }
  return std::nullopt;
}

}  // namespace

std::string EncodeFrame(const TransportFrame& frame) {
  CWriter out;
  std::visit([&out](const auto& typed) { Encode(out, typed); }, frame);
  return out.Finish();
}

std::optional<TransportFrame> DecodeFramePayload(std::string_view payload) {
  CParser in(payload);
  std::uint8_t type = 0;
  if (!in.Byte(type)) {
    return std::nullopt;
  }
  auto frame = Decode(in, static_cast<FrameType>(type));
  // Trailing bytes mean the sender and the reader disagree about the format.
  if (!frame || !in.AtEnd()) {
    return std::nullopt;
  }
  return frame;
}

void CFrameReader::Compact() {
  if (m_offset == m_buffer.size()) {
    m_buffer.clear();
    m_offset = 0;
  } else if (m_offset > m_buffer.size() / 2) {
    m_buffer.erase(0, m_offset);
    m_offset = 0;
  }
}

void CFrameReader::SkipPassedOverBytes() {
  const std::size_t skipped = std::min<std::uint64_t>(m_passOverLeft, Pending());
  // The head is kept as its bytes go by: they may come in pieces.
  const std::size_t headMissing = m_passedOverHeadSize - m_passedOverHead.size();
  m_passedOverHead.append(m_buffer, m_offset, std::min(headMissing, skipped));
  m_offset += skipped;
  m_passOverLeft -= skipped;
}

bool CFrameReader::PassOverCurrentFrame() {
  if (m_failed || Pending() < 4) {
    return false;
  }
  std::uint32_t size = 0;
  for (int i = 0; i < 4; ++i) {
    size |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(m_buffer[m_offset + i]))
            << (8 * i);
  }
  m_offset += 4;
  m_passedOverHead.clear();
  m_passedOverHeadSize = std::min<std::size_t>(kPassedOverHead, size);
  m_passOverLeft = size;
  m_passedOverDone = false;
  // What was held for it goes back now: the frame may have been too large to hold.
  SkipPassedOverBytes();
  std::string rest = m_buffer.substr(m_offset);
  m_buffer.swap(rest);
  std::string().swap(rest);
  m_offset = 0;
  m_passedOverDone = m_passOverLeft == 0;
  return true;
}

std::optional<std::string> CFrameReader::TakePassedOverHead() {
  if (!m_passedOverDone) {
    return std::nullopt;
  }
  m_passedOverDone = false;
  return std::move(m_passedOverHead);
}

std::optional<std::string> CFrameReader::Next() {
  if (m_failed || m_passedOverDone) {
    return std::nullopt;
  }
  if (m_passOverLeft > 0) {
    SkipPassedOverBytes();
    Compact();
    m_passedOverDone = m_passOverLeft == 0;
    return std::nullopt;
  }
  if (Pending() < 4) {
    return std::nullopt;
  }
  std::uint32_t size = 0;
  for (int i = 0; i < 4; ++i) {
    size |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(m_buffer[m_offset + i]))
            << (8 * i);
  }
  if (size > m_payloadLimit) {
    if (m_oversize == Oversize::PassOver) {
      PassOverCurrentFrame();
      return Next();
    }
    m_failed = true;
    m_buffer.clear();
    m_offset = 0;
    return std::nullopt;
  }
  if (Pending() - 4 < size) {
    // A long frame is awaited: room for all of it now, at the buffer's start.
    if (size > kReserveSlack && m_buffer.capacity() < m_offset + 4 + size) {
      m_buffer.erase(0, m_offset);
      m_offset = 0;
      m_buffer.reserve(std::size_t{4} + size + kReserveSlack);
    }
    return std::nullopt;
  }
  std::string payload;
  if (m_offset == 0 && m_buffer.size() == std::size_t{4} + size) {
    // The frame is the whole buffer (always so for a long one): hand the buffer itself over
    // instead of copying it.
    payload = std::move(m_buffer);
    payload.erase(0, 4);
    m_buffer = std::string();
    return payload;
  }
  payload = m_buffer.substr(m_offset + 4, size);
  m_offset += 4 + size;
  Compact();
  return payload;
}

std::optional<std::uint32_t> CallIdOfPayloadHead(std::string_view head) {
  CParser in(head);
  std::uint8_t type = 0;
  std::uint32_t callId = 0;
  if (!in.Byte(type) || static_cast<FrameType>(type) != FrameType::Call || !in.Unsigned(callId)) {
    return std::nullopt;
  }
  return callId;
}
