// Feeds arbitrary bytes to the string utilities that read outside input:
// base64 decoding, URL decoding and encoding, NFC composition, gzip
// inflation, splitting, GUID compaction and version parsing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <VerdlesPanel/utils/StringUtils.h>

// No result is compared, so a run fails only by crashing, hanging or drawing a sanitizer report.
// Functions that rewrite their argument in place get a fresh copy of the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built with an explicit size, so zero bytes inside the input are kept.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const int length = static_cast<int>(size);

    std::string decoded;
    StringUtils::DecodeBase64Data(input.data(), length, decoded);
    unsigned char* bytes = nullptr;
    int count = 0;
    // On success the array belongs to the caller, who frees it with delete[]; on failure nothing
    // is freed here.
    if (StringUtils::DecodeBase64Data(input.data(), length, &bytes, count)) {
        delete[] bytes;
    }
    std::string encoded;
    StringUtils::EncodeDataInBase64(input.data(), length, encoded);

    std::string url = input;
    StringUtils::GetURLDecodedString(url);
    // Decoding rewrote url in place, so it is reset to let the encoder see the raw bytes.
    url = input;
    StringUtils::GetURLEncodedString(url);

    std::string nfc;
    StringUtils::UTF8ToNFCNative(input, nfc);

    std::string inflated;
    StringUtils::GunzipString(input, inflated);

    std::vector<std::string> parts;
    StringUtils::SplitStrings(parts, input, std::string(","));
    // parts is not cleared in between, so this call starts with whatever the comma split left in
    // it.
    StringUtils::SplitStrings(parts, input, std::vector<std::string>{";", ".", "-"});

    std::string guid = input;
    StringUtils::GUIDToBase64(guid);

    StringUtils::PackageVersion version{0, 0, 0, 0};
    StringUtils::GetPackageVersionFromPackageVersionString(input, version);
    StringUtils::NativeStringToLong(input);
    StringUtils::MatchRegularExpression(input, "sample text", false);
    return 0;
}
