// The save's cost beside the bare cipher of the same bytes, on a realistic store
// (four bracelets of twelve beads, a record for every skin, the four toggles).
//   BM_SaveBuildEncrypted   the store -> document -> AES -> Base64, in memory
//   BM_BareEncrypt          OpenSSL AES-128-ECB + Base64 of the same document bytes
//   BM_SaveReadBack         Base64 -> AES -> document -> a fresh store
//   BM_BareDecrypt          OpenSSL Base64 decode + AES-128-ECB decryption
//   BM_Serialize2Disk       the whole write: backup, temporary file, fsync, rename
//   BM_Part*                the build and read-back split: document alone, cipher alone,
//                           the document read (strict and general reader), the bracelets record
//                           from its own text and from its escaped form in the document
//   BM_PartReadManyRecords/N a document of N skin records: the time per record stays flat
//                           as N grows (the repeated-id check is a set, not a scan)
// Ratio to report: ours / bare, for build and for read-back.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "game/data/DataMgr.h"
#include "game/data/JsonSaver.h"
#include "game/data/SaveRecordJson.h"
#include "game/rules/BeadSkin.h"
#include "game/rules/Beads.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/rules/SaveRecords.h"
#include "game/rules/SkinInterface.h"

namespace {

// Measures saving and loading against plain OpenSSL calls on the same store. Cases start from
// RealisticStore, prepare their input outside the loop, and time either a whole path or one stage
// of it. BareEncrypt and BareDecrypt are the yardsticks, and the BM_Part cases show which stage a
// difference comes from. The save code and the yardsticks share this key, whose sixteen characters
// are the sixteen bytes AES-128 reads.
constexpr const char* kKey = "3f9a1c7e5b2d8064";

// Rebuilds the shared static store from a reset, since the benchmark library may call a case
// several times and cases also follow one another in one process.
void RealisticStore() {
    game::RegisterSaveRecords();
    game::DataMgr::Reset();
    const char* assets = std::getenv("PB_ASSETS");
    engine::Resources::SetRoot(assets ? assets : "assets");
    engine::Settings::Set("save.codeKey", kKey);
    game::SkinInterface::SeedSkins();
    game::DataMgr::TryInitProperty();
    for (int i = 0; i < 4; ++i) {
        // The level, experience and skin calls below take no bracelet number, so the bracelet must
        // be selected first.
        game::PrayerBeadsInterface::ChangeBraceletIndex(i);
        game::PrayerBeadsInterface::ChangeBraceletLevel(12 + i);
        game::PrayerBeadsInterface::ChangeBraceletExp(12345 + i);
        // Changes beads 0, 3, 6 and 9, to skin 202 on bracelet 0, then 205, 208 and 211 on the
        // others.
        for (int b = 0; b < 12; b += 3) game::PrayerBeadsInterface::ChangeSkinId(b, 202 + 3 * i);
    }
    // The remainder varies the upgrades per skin: 201 gets 5, 202 gets 6, 203 and 210 get none.
    for (int id = 201; id <= 212; ++id)
        for (int n = 0; n < id % 7; ++n) game::SkinInterface::UpGradeProficiency(id);
}

// Encrypts in one pass with OpenSSL's default padding, then encodes as a single Base64 line. ECB
// uses no initialisation vector, hence the null argument.
std::string BareEncrypt(const std::string& plain) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // Padding adds 1 to 16 bytes, so one spare block is enough: 100 bytes become 112, and 32
    // become 48.
    std::string cipher(plain.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(kKey), nullptr);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &n1,
                      reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    // Writes the padded last block after the n1 bytes already produced; for 100 bytes, n1 is 96
    // and n2 is 16.
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(cipher.data()) + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    cipher.resize(static_cast<size_t>(n1 + n2));
    // Four characters for every three bytes, rounded up, plus one for the terminating zero
    // EVP_EncodeBlock writes. For 112 bytes that is 152 + 1, and the resize below drops the zero.
    std::string b64(4 * ((cipher.size() + 2) / 3) + 1, '\0');
    int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                              reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<int>(cipher.size()));
    b64.resize(static_cast<size_t>(len));
    return b64;
}

// Reverses BareEncrypt and expects its unbroken Base64 form, whose length is a multiple of four.
std::string BareDecrypt(const std::string& b64) {
    std::string cipher(b64.size() / 4 * 3, '\0');
    int len = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(cipher.data()),
                              reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
    // EVP_DecodeBlock counts the bytes behind '=' signs as output. 152 characters ending in "=="
    // give 114, and taking off 2 restores the 112 cipher bytes. Without this the length would not
    // be a whole number of blocks and the final decryption step would fail.
    size_t pad = b64.size() >= 2 ? (b64[b64.size() - 1] == '=') + (b64[b64.size() - 2] == '=') : 0;
    cipher.resize(static_cast<size_t>(len) - pad);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // EVP_DecryptUpdate may need a block more room than its input.
    std::string plain(cipher.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(kKey), nullptr);
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &n1,
                      reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<int>(cipher.size()));
    // The update call holds back the last block, because it may carry padding. This call strips
    // it: 112 cipher bytes give n1 = 96 and n2 = 4, the original 100.
    EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    plain.resize(static_cast<size_t>(n1 + n2));
    return plain;
}

void BM_SaveBuildEncrypted(benchmark::State& state) {
    RealisticStore();
    for (auto _ : state) {
        auto text = game::JsonSaver::EncryptStr(game::DataMgr::SerializeDocument(), kKey);
        benchmark::DoNotOptimize(text);
    }
    // Size of the plain document, before padding and Base64, taken outside the timed loop.
    state.counters["doc_bytes"] = static_cast<double>(game::DataMgr::SerializeDocument().size());
}
BENCHMARK(BM_SaveBuildEncrypted);

void BM_BareEncrypt(benchmark::State& state) {
    RealisticStore();
    // Built once, so the loop times only cipher and Base64, while BM_SaveBuildEncrypted also pays
    // for the document on every iteration.
    const std::string doc = game::DataMgr::SerializeDocument();
    for (auto _ : state) benchmark::DoNotOptimize(BareEncrypt(doc));
}
BENCHMARK(BM_BareEncrypt);

void BM_SaveReadBack(benchmark::State& state) {
    RealisticStore();
    // The encrypted text is made once; only decrypting it and loading the result are timed.
    const std::string file = *game::JsonSaver::EncryptStr(game::DataMgr::SerializeDocument(), kKey);
    for (auto _ : state) {
        auto plain = game::JsonSaver::DecryptStr(file, kKey);
        auto error = game::DataMgr::TryDeserialize(*plain);
        benchmark::DoNotOptimize(error);
    }
}
BENCHMARK(BM_SaveReadBack);

void BM_BareDecrypt(benchmark::State& state) {
    RealisticStore();
    // The input comes from BareEncrypt, so this case times OpenSSL alone in both content and code.
    const std::string file = BareEncrypt(game::DataMgr::SerializeDocument());
    for (auto _ : state) benchmark::DoNotOptimize(BareDecrypt(file));
}
BENCHMARK(BM_BareDecrypt);

void BM_Serialize2Disk(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "pb-bench-save";
    std::filesystem::create_directories(folder);
    RealisticStore();
    game::JsonSaver::SetFolder(folder.string());
    {
        // The capture ends with this block, so it is gone before the timed writes begin.
        engine::LogCapture quiet;
        game::DataMgr::OnGameStartup("bench-account");
    }
    // From the second iteration on, a write finds the file left by the one before.
    for (auto _ : state) game::DataMgr::Serialize2Disk();
    // Leaves nothing behind, so a repeated run starts with an empty folder again.
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Serialize2Disk)->Unit(benchmark::kMicrosecond);

}  // namespace
namespace {

// First half of BM_SaveBuildEncrypted; BM_PartEncrypt is the second, so the two should roughly add
// up to it.
void BM_PartDocument(benchmark::State& state) {
    RealisticStore();
    for (auto _ : state) benchmark::DoNotOptimize(game::DataMgr::SerializeDocument());
}
BENCHMARK(BM_PartDocument);
void BM_PartEncrypt(benchmark::State& state) {
    RealisticStore();
    const std::string doc = game::DataMgr::SerializeDocument();
    for (auto _ : state) benchmark::DoNotOptimize(game::JsonSaver::EncryptStr(doc, kKey));
}
BENCHMARK(BM_PartEncrypt);
// First half of BM_SaveReadBack, with BM_PartReadDocument as the second.
void BM_PartDecrypt(benchmark::State& state) {
    RealisticStore();
    const std::string file = *game::JsonSaver::EncryptStr(game::DataMgr::SerializeDocument(), kKey);
    for (auto _ : state) benchmark::DoNotOptimize(game::JsonSaver::DecryptStr(file, kKey));
}
BENCHMARK(BM_PartDecrypt);

}  // namespace
namespace {

void BM_PartReadDocument(benchmark::State& state) {
    RealisticStore();
    const std::string doc = game::DataMgr::SerializeDocument();
    for (auto _ : state) benchmark::DoNotOptimize(game::DataMgr::TryDeserialize(doc));
}
BENCHMARK(BM_PartReadDocument);
// Reads the same document as BM_PartReadDocument, so the two times compare the readers directly.
void BM_PartReadDocumentGeneral(benchmark::State& state) {
    RealisticStore();
    const std::string doc = game::DataMgr::SerializeDocument();
    for (auto _ : state) benchmark::DoNotOptimize(game::DataMgr::TryDeserializeReference(doc));
}
BENCHMARK(BM_PartReadDocumentGeneral);
void BM_PartReadBracelets(benchmark::State& state) {
    RealisticStore();
    const std::string text = game::record::ToJson(*game::PrayerBeadsInterface::GetBeadsData());
    for (auto _ : state) benchmark::DoNotOptimize(game::record::FromJson<game::Beads>(text));
}
BENCHMARK(BM_PartReadBracelets);
void BM_PartReadBraceletsEscaped(benchmark::State& state) {
    RealisticStore();
    // The quotes make the text a complete JSON string, as the record appears inside the document.
    std::string text = "\"";
    game::record::AppendEscapedJson(*game::PrayerBeadsInterface::GetBeadsData(), text);
    text += '"';
    for (auto _ : state) {
        // Set afresh for each read, to start just past the opening quote.
        size_t pos = 1;
        benchmark::DoNotOptimize(game::record::FromEscapedJson<game::Beads>(text, pos));
    }
}
BENCHMARK(BM_PartReadBraceletsEscaped);
void BM_PartReadManyRecords(benchmark::State& state) {
    RealisticStore();
    // Ids from 1000 stay clear of the skins 201 to 212 used above, so each adds a new record: N =
    // 1024 fills 1000 to 2023.
    for (int id = 1000; id < 1000 + state.range(0); ++id)
        game::DataMgr::SetValue<game::BeadSkin>(id,
                                                std::make_shared<game::BeadSkin>(game::BeadSkin{id, 1, 0, 3, 2, 1}));
    const std::string doc = game::DataMgr::SerializeDocument();
    for (auto _ : state) benchmark::DoNotOptimize(game::DataMgr::TryDeserialize(doc));
    // Counts only the N added records, though the document also holds the base store, whose share
    // shrinks as N grows.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["doc_bytes"] = static_cast<double>(doc.size());
}
BENCHMARK(BM_PartReadManyRecords)->Arg(1024)->Arg(16384)->Unit(benchmark::kMicrosecond);

}  // namespace
