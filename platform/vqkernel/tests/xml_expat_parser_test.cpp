#include "vqkernel/xml_expat_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes every event as one line, so a test compares the whole sequence at once.
class Recording_handler : public CVQDocumentHandler {
public:
    std::vector<std::string> events;
    std::string text;

    void startDocument() override { events.push_back("doc"); }
    void endDocument() override { events.push_back("/doc"); }
    void startElement(const char* name, const char** attributes) override {
        std::string line = std::string("<") + name;
        for (int i = 0; attributes[i]; i += 2)
            line += std::string(" ") + attributes[i] + "=" + attributes[i + 1];
        events.push_back(line);
    }
    void endElement(const char* name) override { events.push_back(std::string("</") + name); }
    void characters(const char* t, int length) override { text.append(t, length); }
    void processingInstruction(const char* target, const char* data) override {
        events.push_back(std::string("?") + target + " " + data);
    }
};

const char* const document = "<?xml version=\"1.0\"?><root><?note keep?><a z=\"1\" y = \"2\" x='3'>hi</a>"
                             "<b/></root>";

const std::vector<std::string> expected = {"doc", "<root",  "?note keep", "<a z=1 y=2 x=3", "</a", "<b",
                                           "</b", "</root", "/doc"};

TEST(XmlExpatParser, ChunkBoundariesDoNotChangeTheEvents) {
    const std::string doc = document;
    for (std::size_t size : {doc.size(), std::size_t{1}, std::size_t{7}, std::size_t{23}}) {
        Recording_handler h;
        CVQXMLExpatParser parser;
        parser.setDocumentHandler(&h);
        for (std::size_t at = 0; at < doc.size(); at += size)
            ASSERT_TRUE(parser.parse(doc.substr(at, size).c_str()));
        ASSERT_TRUE(parser.parse("", true));
        EXPECT_EQ(h.events, expected) << "chunk size " << size;
        EXPECT_EQ(h.text, "hi");
    }
}

TEST(XmlExpatParser, MalformedDocumentStopsAfterWhatWasRead) {
    Recording_handler h;
    CVQXMLExpatParser parser;
    parser.setDocumentHandler(&h);
    EXPECT_FALSE(parser.parse("<r><a/><b></c><d/></r>"));
    EXPECT_TRUE(parser.has_error());
    EXPECT_NE(parser.error_text().find("line 1"), std::string::npos);
    EXPECT_FALSE(parser.parse("<e/>", true)); // ignored: no events after the fault
    const std::vector<std::string> seen = {"doc", "<r", "<a", "</a", "<b"};
    EXPECT_EQ(h.events, seen);
}

TEST(XmlExpatParser, AZeroByteIsAFaultNotTheEndOfTheChunk) {
    struct Case {
        std::string doc;
        const char* where;
        std::vector<std::string> seen;
    };
    // Zero bytes between the characters of a text that starts as a two-byte one would read as one:
    // a document is a byte text, and those are faults too.
    const Case cases[] = {
        {std::string("<r><a/>\0<b/></r>", 15), "line 1, column 7: ", {"doc", "<r", "<a", "</a"}},
        {std::string("\0<rrrrersi\0/\0>", 14), "line 1, column 0: ", {"doc"}},
        {std::string("<\0a\0/\0>\0", 8), "line 1, column 0: ", {"doc"}},
    };
    for (const Case& c : cases) {
        Recording_handler h;
        CVQXMLExpatParser parser;
        parser.setDocumentHandler(&h);
        EXPECT_FALSE(parser.parse(c.doc.data(), c.doc.size(), true));
        EXPECT_TRUE(parser.has_error());
        EXPECT_EQ(parser.error_text().rfind(c.where, 0), 0u) << parser.error_text();
        EXPECT_EQ(h.events, c.seen);
    }
}

TEST(XmlExpatParser, ResetReadsANewDocumentAndNullHandlerIsSilent) {
    Recording_handler h;
    CVQXMLExpatParser parser;
    EXPECT_TRUE(parser.parse("<x>", false)); // no handler yet: nothing to report to
    parser.reset();
    parser.setDocumentHandler(&h);
    EXPECT_TRUE(parser.parse("<y/>", true));
    const std::vector<std::string> seen = {"doc", "<y", "</y", "/doc"};
    EXPECT_EQ(h.events, seen);
}

} // namespace
