/*
 * Pins down the text rules the account code shares with its service: URL escaping, password
 * hashing, capitalising, the translation of service errors into user messages, and the order of
 * the country list. The tests are independent of each other and need no running service. Most walk
 * a table of inputs with their exact expected results, so a change in any rule shows up as a named
 * case.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accounts/CountryDropdown.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_Methods.h"
#include "accounts/UrlEscape.h"

namespace {

// Letters, digits and the marks -_.~()* pass through, a space becomes a plus, and the other bytes
// in the table become a percent sign with two lowercase hex digits. A real plus turns into %2b,
// which keeps it distinct from a space.
TEST(AccountsUrlEscape, EscapesExactlyTheServiceSet) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"plain-Text_09.~()*", "plain-Text_09.~()*"},
        {"a b", "a+b"},
        {"parent@example.com", "parent%40example.com"},
        {"@&;:<>=?\"'/\\!#%+$,{}|^[]`",
         "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60"},
        {"\t\n\x1f\x7f", "%09%0a%1f%7f"},
        {"\xc3\xa9", "%c3%a9"},  // é as its UTF-8 bytes
        {"42", "42"},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlEscape(c.in), c.out) << c.in;
}

// The digest is 128 uppercase hex digits. Before hashing, a character outside ASCII is replaced by
// one question mark, counted per character and not per byte.
TEST(AccountsHash, IsUppercaseSha512OfAsciiWithQuestionMarksForTheRest) {
    EXPECT_EQ(Kelm_Methods::Hash("abc"),
              "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
              "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F");
    // An Arabic letter (two UTF-8 bytes) and an emoji (four) are one character each.
    EXPECT_EQ(Kelm_Methods::Hash("pass\xd8\xa8"), Kelm_Methods::Hash("pass?"));
    // The four bytes of the emoji give a single question mark. The letter x after \x80 is not a
    // hex digit, so it ends the escape and stays a character of its own.
    EXPECT_EQ(Kelm_Methods::Hash("\xf0\x9f\x98\x80x"), Kelm_Methods::Hash("?x"));
    // Guards against replacing byte by byte, which would turn the two-byte letter into two
    // question marks.
    EXPECT_NE(Kelm_Methods::Hash("pass\xd8\xa8"), Kelm_Methods::Hash("pass??"));
}

TEST(AccountsUppercaseFirst, UppercasesOnlyTheFirstCharacter) {
    // No value and an empty value both give an empty string, so the caller needs no check of its
    // own.
    EXPECT_EQ(Kelm_Methods::UppercaseFirst(std::nullopt), "");
    EXPECT_EQ(Kelm_Methods::UppercaseFirst(""), "");
    EXPECT_EQ(Kelm_Methods::UppercaseFirst("username"), "Username");
    EXPECT_EQ(Kelm_Methods::UppercaseFirst("e-mail adDress"), "E-mail adDress");
    // The first character may span several bytes: c3 a9 becomes c3 89, while the same letter at
    // the end of the word stays lowercase.
    EXPECT_EQ(Kelm_Methods::UppercaseFirst("\xc3\xa9t\xc3\xa9"), "\xc3\x89t\xc3\xa9");  // été
    EXPECT_EQ(Kelm_Methods::UppercaseFirst("1st"), "1st");
}

// The word must appear unbroken, but may stand anywhere in the text and in any mix of case.
// "Errors" matches, "Erro r" does not.
TEST(AccountsErrorHandling, IsAnErrorLooksForErrorInAnyCase) {
    for (const char* text : {"ERROR", "Errors", "error: x", "an eRRor inside"}) EXPECT_TRUE(Kelm_ErrorHandling::IsAnError(text)) << text;
    for (const char* text : {"Err", "", "42", "success", "Erro r"}) EXPECT_FALSE(Kelm_ErrorHandling::IsAnError(text)) << text;
}

TEST(AccountsErrorHandling, MapsServiceErrorsToTheUserMessages) {
    struct Case {
        std::string reply, message;
    };
    // The more specific texts take precedence over the general ones. A duplicate entry is
    // recognised only together with a MySQL error number, and the key name then picks the message;
    // without the number the same text ends as a plain database error. For other numbers the
    // number itself is carried over, as with 1045.
    const std::vector<Case> cases = {
        {"MySQL error 1062: Duplicate entry 'x' for key 'email')", "Error: There is an existing account with that Email"},
        {"MySQL error 1062: Duplicate entry 'x' for key 'username')",
         "Error: There is an existing account with that Username"},
        {"MySQL error 1062: Duplicate entry 'x'", "Error: Duplicate entry!"},
        {"MySQL error: Duplicate entry 'x' for key 'email')", "Error: Database error!"},
        {"mysql error 1045 (access denied)", "Error: Database error (MySQL Error 1045)"},
        {"MySQL error: could not find the specified email", "Error: Could not find an account with that email"},
        {"Error: timeout", "Error: Unspecified error"},
        {"PHP error: could not send the mail",
         "Error: Could not email you a reset link - make sure this is a valid email or try again later."},
        {"PHP error: undefined index", "Error: PHP Error!"},
        // "mysql" is looked at before "php".
        {"php says: mysql error 7 (x)", "Error: Database error (MySQL Error 7)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Kelm_ErrorHandling::HandleError(c.reply), c.message) << c.reply;
        // A translated message must still be recognised as an error, so code that receives it can
        // run the same check again.
        EXPECT_TRUE(Kelm_ErrorHandling::IsAnError(Kelm_ErrorHandling::HandleError(c.reply)));
    }
}

TEST(AccountsCountryDropdown, HoldsTheOptionListInItsOrder) {
    const auto& names = CountryDropdown::CountryName;
    // This is an ASSERT because the checks below index as far as 203.
    ASSERT_EQ(names.size(), 204u);
    for (const auto& name : names) EXPECT_FALSE(name.empty());
    struct Case {
        size_t index;
        std::string_view name;
    };
    // Entries are identified by position. Canada stands at 2 and again at 37, Australia at 3 and
    // 14, since a short list precedes the separator and the long one follows it. Netherlands sits
    // between Thailand and Timor Leste, so sorting the list would break these positions.
    for (const Case& c : {Case{0, "United Kingdom"}, Case{2, "Canada"}, Case{3, "Australia"},
                          Case{4, "--------------"}, Case{14, "Australia"}, Case{37, "Canada"},
                          Case{74, "Great Britain"}, Case{92, "Ivory Coast (Cote d'Ivoire)"},
                          Case{182, "Thailand"}, Case{183, "Netherlands"}, Case{184, "Timor Leste"},
                          Case{199, "Virgin Islands (UK)"}, Case{203, "Zimbabwe"}}) {
        EXPECT_EQ(names[c.index], c.name) << c.index;
    }
    // The constant must equal the entry in the list, so that comparing with it finds the one row
    // here that is not a country.
    EXPECT_EQ(CountryDropdown::Separator, names[4]);
    EXPECT_EQ(CountryDropdown::Separator.size(), 14u);
}

}  // namespace
