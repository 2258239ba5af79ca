#include "loopbackserver.h"
#include "updatetestsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The publisher's private key with its modulus moved by two: it imports and
// signs, but nothing it signs verifies, not even under itself. In the PKCS#1
// form of a 3072-bit key the modulus (a zero, then 384 bytes) ends at byte 395.
QByteArray keyWithWrongModulusPem()
{
    const QStringList lines = publisherKey().privatePkcs1Pem.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QByteArray der = QByteArray::fromBase64(lines.mid(1, lines.size() - 2).join(QString()).toLatin1());
    der[395] = static_cast<char>(der[395] ^ 2);
    return "-----BEGIN RSA PRIVATE KEY-----\n" + der.toBase64() + "\n-----END RSA PRIVATE KEY-----\n";
}

struct ToolRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    [[nodiscard]] QStringList lines() const { return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

} // namespace

// The maker-side tools, run as the publisher would run them.
class PageTools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        privateKey = write(QStringLiteral("private.pem"), publisherKey().privatePkcs1Pem.toLatin1());
        publicKey = write(QStringLiteral("public.pem"), publisherKey().publicPkcs1Pem.toLatin1());
        page = write(QStringLiteral("page.xhtml"), fixture(QStringLiteral("downloads-page.xhtml")));
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return file.fileName();
    }

    // Runs a tool; tools that talk to the network need the event loop of
    // this process running for the loopback server, so wait by polling.
    ToolRun run(const char *program, const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(environment);
        process.start(QString::fromUtf8(program), arguments);
        EXPECT_TRUE(process.waitForStarted());
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000));
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

    ToolRun sign(const QString &input, const QString &output, const QString &key = {})
    {
        return run(SIGN_UPDATE_PAGE_TOOL, {input, key.isEmpty() ? privateKey : key, QStringLiteral("-o"), output});
    }

    // Checks with `key` (the test publisher's public key unless given; none for the built-in one).
    ToolRun check(const QString &input, QStringList options = {}, const std::optional<QString> &key = std::nullopt)
    {
        if (const QString path = key.value_or(publicKey); !path.isEmpty()) {
            options += {QStringLiteral("--key"), path};
        }
        return run(CHECK_UPDATE_PAGE_TOOL, QStringList{input} + options);
    }

    QTemporaryDir dir;
    QString privateKey;
    QString publicKey;
    QString page;
};

TEST_F(PageTools, OnlyTheSignedUnchangedPagePassesTheCheckWithThePublishersKey)
{
    const QString signedPage = dir.filePath(QStringLiteral("signed.xhtml"));
    const ToolRun signing = sign(page, signedPage);
    ASSERT_EQ(signing.exitCode, 0) << signing.err.toStdString();

    const ToolRun result = check(signedPage, {QStringLiteral("--build"), QStringLiteral("100"), QStringLiteral("--os"), QStringLiteral("6.1")});
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString();
    ASSERT_FALSE(result.lines().isEmpty());
    EXPECT_TRUE(result.lines().last().startsWith(QStringLiteral("Scan complete. Status: updateAvailable")));
    EXPECT_TRUE(result.lines().contains(QStringLiteral("build: 100; Linux: 6.1; processor: x86; com.brindlewick.vellory2"))
                || result.lines().contains(QStringLiteral("build: 100; Linux: 6.1; processor: ass; com.brindlewick.vellory2")));
    // The check never writes the application's preferences.
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("config"))).exists());

    // A stranger's key refuses the page; so does the maker's key built into the program.
    EXPECT_EQ(check(signedPage, {}, write(QStringLiteral("foreign.pem"), otherKey().publicSpkiPem.toLatin1())).exitCode, 1);
    EXPECT_EQ(check(signedPage, {}, QString()).exitCode, 1);

    // Inspecting the unsigned page visits every group: the placeholder decodes but is no signature.
    const ToolRun inspection = check(page, {QStringLiteral("--inspect")});
    EXPECT_EQ(inspection.exitCode, 1);
    EXPECT_TRUE(inspection.lines().contains(QStringLiteral("Title: Vellory 2 \u2014 downloads")));
    EXPECT_EQ(inspection.out.count("\nUpdate: "), 5);

    // An address is fetched as the program fetches it.
    LoopbackServer server;
    server.page(QStringLiteral("/downloads.html"), signPage(fixture(QStringLiteral("downloads-page.xhtml"))));
    const ToolRun fetched = check(server.url(QStringLiteral("/downloads.html")), {QStringLiteral("--build"), QStringLiteral("120")});
    EXPECT_EQ(fetched.exitCode, 0) << fetched.out.toStdString();
    EXPECT_EQ(fetched.lines().value(0), QStringLiteral("--- validateOnlinePage(inURLString:)"));
}

TEST_F(PageTools, SigningNeedsOnePlaceholderInTheOneSignatureMetaAndASoundKeyAndEmitsOnlyAPageThatVerifies)
{
    const QByteArray downloads = fixture(QStringLiteral("downloads-page.xhtml"));
    const auto edited = [&](std::initializer_list<std::pair<const char *, const char *>> changes) {
        QByteArray bytes = downloads;
        for (const auto &[from, to] : changes) {
            bytes.replace(from, to);
        }
        return bytes;
    };
    const std::pair<QByteArray, const char *> refused[] = {
        {edited({{"<p>Keep", "<p>NIMBSignaturePlaceHolder</p><p>Keep"}}), "it holds it 2 times"},
        {edited({{"NIMBSignaturePlaceHolder", ""}}), "it holds it 0 times"},
        {edited({{"content=\"NIMBSignaturePlaceHolder\"", "content=\"\""}, {"<p>Keep", "<p>NIMBSignaturePlaceHolder</p><p>Keep"}}),
         "the placeholder must be the content of the NIMBSignature meta"},
        {fixture(QStringLiteral("unclosed-br.xhtml")), "the page would be refused by the program"},
        // A second signature meta after the placeholder's: the program would read that one.
        {edited({{"</head>", "<meta name=\"NIMBSignature\" content=\"\"/></head>"}}),
         "the page has 2 NIMBSignature metas; it must have exactly one"}};
    for (const auto &[bytes, reason] : refused) {
        const QString output = dir.filePath(QStringLiteral("refused-signed.xhtml"));
        const ToolRun result = sign(write(QStringLiteral("refused.xhtml"), bytes), output);
        EXPECT_EQ(result.exitCode, 1) << reason;
        EXPECT_TRUE(result.err.contains(reason)) << result.err.toStdString();
        EXPECT_FALSE(QFile::exists(output));
    }

    // A key that signs what then fails verification: the tool checks the
    // finished page as the program would and emits nothing.
    const QString output = dir.filePath(QStringLiteral("damaged-signed.xhtml"));
    const ToolRun damaged = sign(page, output, write(QStringLiteral("damaged.pem"), keyWithWrongModulusPem()));
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_TRUE(damaged.err.contains("the signed page does not verify")) << damaged.err.toStdString();
    EXPECT_FALSE(QFile::exists(output));

    // A key that does not import (a public key; a short key: KeyImport) cannot sign.
    EXPECT_EQ(run(SIGN_UPDATE_PAGE_TOOL, {page, publicKey}).exitCode, 1);
}
