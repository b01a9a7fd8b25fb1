/* StringUtilsGzip.cpp — inflation of gzip data held in a string. */
#include <VerdlesPanel/utils/StringUtils.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include <zlib.h>

namespace StringUtils {

namespace {

// Window bits 15 plus 16: accept the gzip wrapper only.
constexpr int kGzipWindowBits = 15 + 16;
constexpr size_t kMaxChunk = std::numeric_limits<uInt>::max();

/* Owns an inflate stream so that every exit ends it. */
class Inflater {
public:
    Inflater() { ready_ = inflateInit2(&stream_, kGzipWindowBits) == Z_OK; }
    ~Inflater()
    {
        if (ready_) {
            inflateEnd(&stream_);
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool ready() const { return ready_; }
    z_stream& stream() { return stream_; }
    /* Ends the stream; false when zlib reports an error. */
    bool end()
    {
        ready_ = false;
        return inflateEnd(&stream_) == Z_OK;
    }

private:
    z_stream stream_{};
    bool ready_ = false;
};

/* Inflates `input` into `buffer` (filled from its start, grown by `step`
   whenever full, never beyond `limit` bytes) and trims it to the bytes
   produced; true only when the end of the gzip stream is reached within
   the limit. Inflating stops as soon as the limit is full. */
bool inflateAll(const std::string& input, std::string& buffer, size_t step, size_t limit)
{
    Inflater inflater;
    if (!inflater.ready()) {
        return false;
    }
    z_stream& stream = inflater.stream();
    size_t consumed = 0;
    size_t produced = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (produced == buffer.size()) {
            if (buffer.size() == limit) {
                break;  // full: the stream goes on past the limit
            }
            buffer.resize(buffer.size() + std::min(step, limit - buffer.size()));
        }
        // zlib counts in uInt: hand it the input and room in pieces.
        if (stream.avail_in == 0 && consumed < input.size()) {
            const size_t piece = std::min(input.size() - consumed, kMaxChunk);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data() + consumed));
            stream.avail_in = static_cast<uInt>(piece);
            consumed += piece;
        }
        const size_t room = std::min(buffer.size() - produced, kMaxChunk);
        stream.next_out = reinterpret_cast<Bytef*>(&buffer[produced]);
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_SYNC_FLUSH);
        produced += room - stream.avail_out;
    }
    buffer.resize(produced);
    // Corrupt data, input that stops before the stream's end, or a stream
    // that inflates past the limit is a failure, never a short success.
    return inflater.end() && status == Z_STREAM_END;
}

}  // namespace

bool GunzipString(const std::string& gzipped, std::string& out)
{
    return GunzipString(gzipped, out, kGunzipDefaultMaxBytes);
}

bool GunzipString(const std::string& gzipped, std::string& out, size_t maxOutputBytes)
{
    if (gzipped.empty()) {
        out.clear();
        return true;
    }
    try {
        // One byte past the most the caller takes tells a stream that
        // ends exactly there from one that goes on.
        const size_t limit = maxOutputBytes < SIZE_MAX ? maxOutputBytes + 1 : SIZE_MAX;
        std::string buffer(std::min(gzipped.size(), limit), '\0');
        const size_t step = std::max<size_t>(gzipped.size() / 2, 1);
        if (!inflateAll(gzipped, buffer, step, limit) || buffer.size() > maxOutputBytes) {
            return false;
        }
        out.swap(buffer);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace StringUtils
