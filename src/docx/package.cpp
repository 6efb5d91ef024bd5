// The packager: zips the parts in the order given, in memory. It knows
// nothing of Word; it only orders, compresses and dates the entries.
#include <zip.h>

#include <memory>

#include "docx/writer.hpp"

namespace pravik::docx {
namespace {

// 1980-01-01 00:00 in MS-DOS form: day 1, month 1, year 0 (1980). A date of
// 0 would be read back as 1980-11-30.
constexpr zip_uint16_t kDosDate = (1 << 5) | 1;
constexpr zip_uint16_t kDosTime = 0;
// zlib's usual level: libzip's own default (9) costs a quarter more time on a
// large body for a file larger by a few per cent at most.
constexpr zip_uint32_t kDeflateLevel = 6;

std::string zipError(std::string_view what, zip_error_t* err) {
    std::string msg = std::string(what) + ": " + zip_error_strerror(err);
    return msg;
}

std::string archiveError(std::string_view what, zip_t* za) {
    return zipError(what, zip_get_error(za));
}

struct SourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};

}  // namespace

std::expected<std::string, std::string> zipPackage(const std::vector<PackageEntry>& entries) {
    zip_error_t err;
    zip_error_init(&err);
    // The archive is written into this buffer source; keeping it lets us read
    // the finished archive back after zip_close.
    std::unique_ptr<zip_source_t, SourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &err));
    if (!buffer) {
        std::string msg = zipError("creating the buffer", &err);
        zip_error_fini(&err);
        return std::unexpected(msg);
    }
    zip_source_keep(buffer.get());
    zip_t* za = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &err);
    if (!za) {
        std::string msg = zipError("opening the archive", &err);
        zip_error_fini(&err);
        return std::unexpected(msg);
    }
    zip_error_fini(&err);

    for (const PackageEntry& e : entries) {
        zip_source_t* data = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
        if (!data) {
            std::string msg = archiveError("adding an entry", za);
            zip_discard(za);
            return std::unexpected(msg);
        }
        const std::string name(e.name);
        zip_int64_t idx = zip_file_add(za, name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            std::string msg = archiveError("adding an entry", za);
            zip_source_free(data);
            zip_discard(za);
            return std::unexpected(msg);
        }
        const auto i = static_cast<zip_uint64_t>(idx);
        if (zip_set_file_compression(za, i, ZIP_CM_DEFLATE, kDeflateLevel) < 0 ||
            zip_file_set_dostime(za, i, kDosTime, kDosDate, 0) < 0) {
            std::string msg = archiveError("setting up an entry", za);
            zip_discard(za);
            return std::unexpected(msg);
        }
    }
    if (zip_close(za) < 0) {
        std::string msg = archiveError("writing the archive", za);
        zip_discard(za);
        return std::unexpected(msg);
    }

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer.get(), &st) < 0 || !(st.valid & ZIP_STAT_SIZE) ||
        zip_source_open(buffer.get()) < 0) {
        return std::unexpected(
            zipError("reading the archive back", zip_source_error(buffer.get())));
    }
    std::string bytes(static_cast<std::size_t>(st.size), '\0');
    zip_int64_t got = zip_source_read(buffer.get(), bytes.data(), st.size);
    zip_source_close(buffer.get());
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
        return std::unexpected(
            zipError("reading the archive back", zip_source_error(buffer.get())));
    }
    return bytes;
}

}  // namespace pravik::docx
