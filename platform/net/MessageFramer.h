#pragma once

// Framing of the room socket's text messages. Every message is one JSON text followed by ';'.
// A plain cut at every ';' would split a message whose JSON strings hold a ';' (a player's name,
// a chat line), so the reader cuts only at a ';' outside JSON strings, and the writer turns every
// ';' inside a string into the escape \u003b, which is the same JSON text for any JSON reader.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Net {

class MessageFramer {
public:
    // The default bound on the bytes of one message (and so on the receive buffer): 1 MiB.
    static constexpr std::size_t DEFAULT_MAX_MESSAGE_BYTES = 1024 * 1024;

    enum class FeedResult {
        Ok,        // every complete message was handed out; the rest stays buffered
        Overflow,  // a message grew past the bound; the framer has failed and takes no more bytes
        Failed,    // the framer had failed before this call; nothing was read
    };

    explicit MessageFramer(std::size_t maxMessageBytes = DEFAULT_MAX_MESSAGE_BYTES);

    // Reads the next bytes of the stream. Each complete message (without its ';') is appended to
    // `messages` in stream order; empty and blank pieces (";;", a lone ";") are dropped. The bytes
    // are scanned one by one, and since the bytes '"', '\\' and ';' never occur inside a multi-byte
    // UTF-8 character, a character split between two reads arrives whole. Messages completed before
    // an overflow in the same call are still handed out.
    FeedResult Feed(std::string_view bytes, std::vector<std::string>& messages);

    // True once a message has crossed the bound; only Reset() clears it.
    bool HasFailed() const { return mFailed; }
    // Bytes of the incomplete message held for the next read.
    std::size_t BufferedBytes() const { return mBuffer.size(); }
    std::size_t MaxMessageBytes() const { return mMaxMessageBytes; }
    // Drops the buffered bytes and the failure: the state of a new connection.
    void Reset();

    // The writer: returns `json` with every ';' inside a JSON string written as \u003b. Returns
    // nothing when the text holds a ';' outside any string or ends inside a string: such a text is
    // not one JSON value, and sending it would split or swallow messages at the other end.
    static std::optional<std::string> EscapeSemicolons(std::string_view json);
    // EscapeSemicolons followed by the ';' terminator: the exact bytes to put on the wire.
    static std::optional<std::string> Frame(std::string_view json);

private:
    void EmitBuffered(std::vector<std::string>& messages);

    std::size_t mMaxMessageBytes;
    std::string mBuffer;
    bool mInString = false;
    bool mEscaped = false;
    bool mFailed = false;
};

}  // namespace Platform::Net
