#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/protocol/script_value.h"

// The frames that the web-process extension and the kestrane process exchange over their
// socket. A frame is a 32-bit little-endian length, then that many bytes: a type byte and the
// type's fields. Integers are little-endian, strings a 32-bit length and UTF-8 bytes.
// No toolkit code here, so that the decoder can be fuzzed on its own.

// Extension -> kestrane, first on every connection: the token handed to the extension at start
// and the id of the page the connection serves.
struct CHelloFrame {
  std::string m_token;
  std::uint64_t m_pageId = 0;
};

// Kestrane -> extension, the answer to a valid hello: the names of the bridge methods.
struct CWelcomeFrame {
  std::vector<std::string> m_methodNames;
};

// Extension -> kestrane: page script called a bridge method.
struct CCallFrame {
  std::uint32_t m_callId = 0;
  std::string m_method;
  std::vector<ScriptValue> m_arguments;
};

// Kestrane -> extension: the outcome of the call with that id. A non-empty error names the
// exception that script sees (for example "DISP_E_TYPEMISMATCH").
struct CReplyFrame {
  std::uint32_t m_callId = 0;
  std::string m_error;
  ScriptValue m_value;
};

// Kestrane -> extension: test for a global of the page, or call it with an argument text.
enum class ScriptMode : std::uint8_t { TestForGlobal = 0, CallIfDefined = 1 };
struct CScriptFrame {
  std::uint32_t m_scriptId = 0;
  ScriptMode m_mode = ScriptMode::TestForGlobal;
  std::string m_function;
  std::string m_argumentText;
};

// Extension -> kestrane: the global was there (and, when asked, the call was made).
struct CScriptDoneFrame {
  std::uint32_t m_scriptId = 0;
  bool m_found = false;
};

// Extension -> kestrane: the page shows a new local document, served by this connection.
struct CDocumentFrame {};

using TransportFrame = std::variant<CHelloFrame, CWelcomeFrame, CCallFrame, CReplyFrame,
                                    CScriptFrame, CScriptDoneFrame, CDocumentFrame>;

// The frame with its length prefix, ready to send.
std::string EncodeFrame(const TransportFrame& frame);

// The frame that a payload (the bytes after the length) holds; nullopt when the bytes are not
// exactly one well-formed frame.
std::optional<TransportFrame> DecodeFramePayload(std::string_view payload);

// Cuts a byte stream into frame payloads. A frame longer than the limit either ends the stream
// (the reader fails for good, so that a peer cannot make it hold an arbitrary amount) or, once
// the peer is trusted, is passed over as its bytes arrive, without holding them: the caller
// learns of it through TakePassedOverHead() and fails that one call.
class CFrameReader {
 public:
  enum class Oversize { EndTheStream, PassOver };
  // The first bytes of a passed-over payload that TakePassedOverHead() gives: its type and the
  // id of the call it carried.
  static constexpr std::size_t kPassedOverHead = 5;
  // Room kept beyond a long frame when its bytes are awaited: what a reader of the socket may
  // append at once, so that the buffer is allocated once for the frame instead of grown by
  // doubling (which costs the frame's size again for the copy).
  static constexpr std::size_t kReserveSlack = std::size_t{4} << 20;

  explicit CFrameReader(std::size_t payloadLimit) : m_payloadLimit(payloadLimit) {}

  void SetPayloadLimit(std::size_t payloadLimit, Oversize oversize = Oversize::EndTheStream) {
    m_payloadLimit = payloadLimit;
    m_oversize = oversize;
  }
  // The stream's bytes so far: a reader of the socket appends to it.
  std::string& Buffer() { return m_buffer; }
  void Append(std::string_view bytes) { m_buffer.append(bytes); }

  // The next complete payload, or nullopt when more bytes are needed, the reader failed, or a
  // passed-over frame has just gone by (see TakePassedOverHead). While a long frame's bytes
  // are awaited, room for all of it is reserved: that may throw std::bad_alloc, after which
  // the caller may pass the frame over.
  std::optional<std::string> Next();
  // Passes over the frame whose length heads the stream, as one over the limit: for a frame
  // that cannot be held. False when its length has not arrived.
  bool PassOverCurrentFrame();
  // The first bytes (up to kPassedOverHead) of the frame passed over, once all of it has gone
  // by; each passed-over frame is reported once.
  std::optional<std::string> TakePassedOverHead();

  bool Failed() const { return m_failed; }
  // Bytes of the stream not yet handed out.
  std::size_t Pending() const { return m_buffer.size() - m_offset; }

 private:
  // Drops what has been handed out once it is most of the buffer, so appends stay cheap.
  void Compact();
  // Passes over the buffered bytes of the frame being passed over.
  void SkipPassedOverBytes();

  std::string m_buffer;
  std::size_t m_offset = 0;
  std::size_t m_payloadLimit;
  Oversize m_oversize = Oversize::EndTheStream;
  bool m_failed = false;
  // The frame being passed over: its bytes still to come, and its head.
  std::uint64_t m_passOverLeft = 0;
  std::string m_passedOverHead;
  std::size_t m_passedOverHeadSize = 0;
  bool m_passedOverDone = false;
};

// The id of the call that a (possibly cut or malformed) payload carries, when its head shows
// it is a call.
std::optional<std::uint32_t> CallIdOfPayloadHead(std::string_view head);
