/*
 * Cuts a byte stream into messages at each ';' outside a JSON string, and prepares outgoing JSON
 * so that the same cut finds it whole. Feed keeps the unfinished tail and the string and escape
 * flags between calls, so a message may arrive over several reads, given in stream order. Frame
 * builds on EscapeSemicolons, which tracks strings by the same rules but holds no state between
 * calls.
 */
#include "platform/net/MessageFramer.h"

#include <algorithm>

namespace Platform::Net {

namespace {

bool IsBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    });
}

}  // namespace

MessageFramer::MessageFramer(std::size_t maxMessageBytes)
    : mMaxMessageBytes(maxMessageBytes == 0 ? DEFAULT_MAX_MESSAGE_BYTES : maxMessageBytes)
{
}

void MessageFramer::Reset()
{
    mBuffer.clear();
    mBuffer.shrink_to_fit();
    // A leftover mInString would make the next stream's ';' count as string content, so the flags
    // must go with the buffer.
    mInString = false;
    mEscaped = false;
    mFailed = false;
}

void MessageFramer::EmitBuffered(std::vector<std::string>& messages)
{
    if (!IsBlank(mBuffer)) {
        messages.push_back(std::move(mBuffer));
    }
    // A moved-from string has unspecified content, so this is needed after the move as well as for
    // a dropped blank piece.
    mBuffer.clear();
}

MessageFramer::FeedResult MessageFramer::Feed(std::string_view bytes, std::vector<std::string>& messages)
{
    if (mFailed) {
        return FeedResult::Failed;
    }
    // Copy runs of ordinary bytes in one go; only the three bytes that matter to the state are
    // looked at one by one.
    std::size_t runStart = 0;
    auto flushRun = [&](std::size_t end) {
        mBuffer.append(bytes.data() + runStart, end - runStart);
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // Fed {"a":"x;y"};[1 the first ';' is string content, the second ends the message
        // {"a":"x;y"}, and [1 stays buffered.
        if (mInString) {
            if (mEscaped) {
                mEscaped = false;
            } else if (c == '\\') {
                mEscaped = true;
            } else if (c == '"') {
                mInString = false;
            }
        } else if (c == '"') {
            mInString = true;
        } else if (c == ';') {
            flushRun(i);
            runStart = i + 1;
            if (mBuffer.size() > mMaxMessageBytes) {
                mFailed = true;
                mBuffer.clear();
                return FeedResult::Overflow;
            }
            EmitBuffered(messages);
            continue;
        }
        // The terminator is not counted: with a bound of 4, "abcd;" passes, while "abcde"
        // overflows at the 'e'.
        if (mBuffer.size() + (i + 1 - runStart) > mMaxMessageBytes) {
            mFailed = true;
            mBuffer.clear();
            return FeedResult::Overflow;
        }
    }
    flushRun(bytes.size());
    return FeedResult::Ok;
}

std::optional<std::string> MessageFramer::EscapeSemicolons(std::string_view json)
{
    std::string out;
    out.reserve(json.size());
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            } else if (c == ';') {
                out += "\\u003b";
                continue;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == ';') {
            return std::nullopt;
        }
        out += c;
    }
    if (inString) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> MessageFramer::Frame(std::string_view json)
{
    auto escaped = EscapeSemicolons(json);
    if (escaped) {
        *escaped += ';';
    }
    return escaped;
}

}  // namespace Platform::Net
