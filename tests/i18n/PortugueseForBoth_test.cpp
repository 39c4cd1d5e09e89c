// Portuguese.ini serves readers in Brazil and in Portugal (both language
// identifiers lead to it), so its texts and its help pages use forms that
// both read as their own: no word that only one of them writes.
#include "i18n/IniLang.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Words of one variant only, each with the neutral way round it.
struct OneSidedWord {
    const char* pattern; // a regular expression, matched without regard to case
    // Text appended after each finding in parentheses, naming the variant that writes the word and
    // the form the other variant uses.
    const char* variant;
};

// Findings come out grouped by entry in this order. For example, "Gravando... o arquivo" gives
// "arquivo" from the first entry, then "Gravando..." from the ellipsis entry near the end.
const OneSidedWord kOneSided[] = {
    {R"(\barquivos?\b)", "Brazil (Portugal: ficheiro)"},
    {R"(\bficheiros?\b)", "Portugal (Brazil: arquivo)"},
    {R"(\busu[aá]rios?\b)", "Brazil (Portugal: utilizador)"},
    {R"(\butilizador(es)?\b)", "Portugal (Brazil: usuário)"},
    {R"(\bcontatos?\b)", "Brazil (Portugal: contacto)"},
    {R"(\bcontactos?\b)", "Portugal (Brazil: contato)"},
    {R"(\bsalv(ar|a|o|as|os|e)\b)", "Brazil (Portugal: guardar)"},
    {R"(\bbaixar\b)", "Brazil (Portugal: transferir)"},
    {R"(\btela\b)", "Brazil (Portugal: ecrã)"},
    {R"(\becrã\b)", "Portugal (Brazil: tela)"},
    {R"(\bcelulares?\b)", "Brazil (Portugal: telemóvel)"},
    {R"(\btelemóve(l|is)\b)", "Portugal (Brazil: celular)"},
    {R"(\bequipe\b)", "Brazil (Portugal: equipa)"},
    {R"(\bequipa\b)", "Portugal (Brazil: equipe)"},
    {R"(\bdigite\b)", "Brazil (Portugal: escreva)"},
    {R"(\bvocê\b)", "Brazil (Portugal leaves the pronoun out)"},
    {R"(\bcontrole\b)", "Brazil (Portugal: controlo)"},
    {R"(\bcontrolo\b)", "Portugal (Brazil: controle)"},
    {R"(\balto-falantes?\b)", "Brazil (Portugal: altifalante)"},
    {R"(\baltifalantes?\b)", "Portugal (Brazil: alto-falante)"},
    {R"(\bpredefinid[oa]s?\b)", "Portugal (Brazil: padrão)"},
    {R"(\bgestor\b)", "Portugal (Brazil: gerenciador)"},
    {R"(\bgerenciador\b)", "Brazil (Portugal: gestor)"},
    {R"(\bse(c)?ção\b)", "one spelling of each (seção, secção)"},
    {R"(\best(á|ão|ava|avam) a \w+(ar|er|ir)\b)", "Portugal's progressive (Brazil: está gravando)"},
    {R"(^A \w+(ar|er|ir)\b.*\.\.\.$)", "Portugal's progressive (Brazil: Gravando...)"},
    {R"(\b\w+(ando|endo|indo)\.\.\.)", "Brazil's progressive (Portugal: a gravar...)"},
    {R"(\boi,)", "Brazil (Portugal: olá)"},
};

// Collects every match of every entry as "word (variant)". An empty list means the text reads as
// neutral.
QStringList oneSidedWordsIn(const QString& text) {
    QStringList found;
    for (const OneSidedWord& word : kOneSided) {
        // The expression is compiled again for each entry on each call. Unicode properties let \w
        // and \b treat accented letters such as ã and ç as word letters, so "ecrã" ends at a word
        // boundary.
        const QRegularExpression pattern(QString::fromUtf8(word.pattern),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::UseUnicodePropertiesOption);
        // Each occurrence is reported separately, so a word that appears twice gives two findings.
        for (auto it = pattern.globalMatch(text); it.hasNext();)
            found.append(it.next().captured(0) + QStringLiteral(" (") + QString::fromUtf8(word.variant) + u')');
    }
    return found;
}

// Returns an empty string when the file cannot be opened. An empty text yields no findings, so
// only the assertions below catch a missing file.
QString read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// "A ler ... endereços..." counts once: the whole string starts with "A ler" and ends with "...".
// "começa a gravar" is not caught because the progressive entry needs a form of estar before "a".
TEST(PortugueseForBoth, TheFinderSpotsWordsOfOneVariant) {
    EXPECT_EQ(oneSidedWordsIn(QStringLiteral("Gravando... o arquivo")).size(), 2);
    EXPECT_EQ(oneSidedWordsIn(QStringLiteral("Está a gravar o ficheiro")).size(), 2);
    EXPECT_EQ(oneSidedWordsIn(QStringLiteral("A ler os livros de endereços...")).size(), 1);
    EXPECT_TRUE(oneSidedWordsIn(QStringLiteral("Em gravação... quando a mensagem está guardada")).isEmpty());
    EXPECT_TRUE(oneSidedWordsIn(QStringLiteral("Depois do sinal, o Parlora começa a gravar.")).isEmpty());
}

TEST(PortugueseForBoth, LanguageFileTextsAreReadInBothCountries) {
    const LanguageFile file =
        LanguageFile::parse(read(sourceDir() + QStringLiteral("/data/Languages/Portuguese.ini")).toUtf8());
    // A missing or unreadable file parses to no sections, and without this assertion the loop
    // would pass having checked nothing.
    ASSERT_FALSE(file.sections.isEmpty());
    for (auto section = file.sections.cbegin(); section != file.sections.cend(); ++section)
        for (auto key = section->cbegin(); key != section->cend(); ++key) {
            // The '&' accelerator mark can split a word, for example "Arq&uivo", which would hide
            // it from \b; removing it joins the word back together.
            const QString text = QString(key.value()).remove(u'&');
            // On failure, gtest prints both lists, so the findings appear next to the key's name.
            EXPECT_EQ(oneSidedWordsIn(text), QStringList()) << key.key().toStdString();
        }
}

TEST(PortugueseForBoth, HelpPagesAreReadInBothCountries) {
    const QDir folder(sourceDir() + QStringLiteral("/data/help/Portuguese"));
    const QStringList pages = folder.entryList({QStringLiteral("*.htm")}, QDir::Files);
    // Without this assertion, an absent folder would leave the loop empty and the test would pass.
    ASSERT_FALSE(pages.isEmpty());
    for (const QString& page : pages) {
        QString text = read(folder.filePath(page));
        // Tags are stripped so that only visible text is searched, not element or attribute names.
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        EXPECT_EQ(oneSidedWordsIn(text), QStringList()) << page.toStdString();
    }
}

} // namespace
