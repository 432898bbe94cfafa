#include "protocol/gbk.h"

#include <cerrno>
#include <iconv.h>

namespace sanguo {
namespace {

// The two converters are opened once per thread and reset before every use:
// opening one costs far more than converting a nickname.
struct Converter {
    iconv_t cd;
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Converter() {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
};

// One conversion of a whole text; fails on the first byte the target cannot take.
std::optional<std::string> convert(Converter& converter, std::string_view in) {
    iconv_t cd = converter.cd;
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 2 + 4, '\0');
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    bool ok = true;
    while (inLeft > 0) {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) {
            size_t used = out.size() - outLeft;
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        ok = false;  // EILSEQ or EINVAL: a character that cannot be converted, or a cut one
        break;
    }
    if (ok && iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) ok = false;
    if (!ok) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

Converter& utf8ToGbk() {
    thread_local Converter converter("GBK", "UTF-8");
    return converter;
}

Converter& gbkToUtf8() {
    thread_local Converter converter("UTF-8", "GBK");
    return converter;
}

}  // namespace

bool isAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

std::optional<std::string> toGbk(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    return convert(utf8ToGbk(), utf8);
}

std::optional<std::string> fromGbk(std::string_view gbk) {
    if (isAscii(gbk)) return std::string(gbk);
    return convert(gbkToUtf8(), gbk);
}

std::optional<int> gbkWidth(std::string_view utf8) {
    if (isAscii(utf8)) return static_cast<int>(utf8.size());
    auto gbk = toGbk(utf8);
    if (!gbk) return std::nullopt;
    return static_cast<int>(gbk->size());
}

bool fitsGbk(std::string_view utf8) { return gbkWidth(utf8).has_value(); }

std::string fromGbkLossy(std::string_view gbk) {
    if (auto whole = fromGbk(gbk)) return *whole;
    std::string out;
    size_t i = 0;
    while (i < gbk.size()) {
        unsigned char c = static_cast<unsigned char>(gbk[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (i + 1 < gbk.size()) {
            if (auto pair = fromGbk(gbk.substr(i, 2))) {
                out += *pair;
                i += 2;
                continue;
            }
        }
        out.push_back('?');
        ++i;
    }
    return out;
}

std::string toGbkLossy(std::string_view utf8) {
    if (auto whole = toGbk(utf8)) return *whole;
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > utf8.size()) {
            out.push_back('?');
            ++i;
            continue;
        }
        if (auto one = toGbk(utf8.substr(i, len))) {
            out += *one;
            i += len;
        } else {
            out.push_back('?');
            ++i;
            // skip the continuation bytes of a character GBK cannot write
            while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

}  // namespace sanguo
