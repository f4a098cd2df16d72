// Runs a fuzz target's entry point once over its committed seed corpus and the inputs of past
// findings, so that every build (not only the clang one in build-fuzz) keeps them fixed. The
// target aborts on a broken promise and lets any unexpected exception escape, which fails here.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

QStringList inputFiles()
{
    QStringList files;
    for (const char *folder : {FUZZ_CORPUS_DIR, FUZZ_REGRESSIONS_DIR}) {
        const QDir dir(QString::fromUtf8(folder));
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            files.append(dir.filePath(name));
        }
    }
    return files;
}

} // namespace

TEST(FuzzInputs, EveryCommittedInputIsHandled)
{
    const QStringList files = inputFiles();
    // The corpus folder is committed with seeds; finding none means the path is wrong.
    ASSERT_FALSE(files.isEmpty()) << "no inputs in " << FUZZ_CORPUS_DIR;
    for (const QString &path : files) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.errorString().toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_NO_THROW(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                               std::size_t(bytes.size())));
    }
}
