// The records of two kinds of project settings that the link database keeps as lists of one-line
// entries with fields separated by the byte 0x01: the frames of the viewer window (`ViewerFrames`,
// `DefaultViewFrames`) and the buttons of the viewer's access bar (`__ACCESSNODES__`). Format
// writes a record's entry, Parse fills a record from one. A library of its own, depending on
// nothing of the system, so that the shell's project text can use it below the publishing step.
#pragma once

#include <string>

class CViewerFrame {
public:
    std::string m_name = "<blank>";  // node shown in the frame
    short m_target = 0;              // bit 0: the product's viewer, bit 1: the Web
    short m_position = 0;            // 0 left, 1 right, 2 top, 3 bottom
    short m_sizing = 0;              // 0 automatic, 1 resizable, 2 fixed
    short m_size = -1;               // pixels; -1 for none

    // Normalises the record first (automatic sizing or a size of 0 give size -1), then joins the
    // five fields, the numbers in decimal.
    static std::string& Format(std::string& result, CViewerFrame& frame);
    // Splits at the byte 0x01; fields past a missing separator keep their values, so an entry
    // without any separator changes nothing.
    static void Parse(const std::string& entry, CViewerFrame& frame);
};

constexpr short kAccessText = 2000;
constexpr short kAccessMacro = 2001;
constexpr short kAccessIndex = 2002;

class CAccessNode {
public:
    std::string m_caption;
    std::string m_status;
    short m_kind = 0;  // kAccessText, kAccessMacro or kAccessIndex; 0 for none
    std::string m_index;
    std::string m_indexName;
    std::string m_macro;
    std::string m_nodeId;

    // Caption, message, a kind letter and the kind's fields; for another kind the result is left
    // as it was.
    static std::string& Format(std::string& result, const CAccessNode& node);
    // Fills the record from an entry; a field the entry lacks leaves its string unchanged, an
    // unknown kind letter sets no kind and no parameter.
    static void Parse(const std::string& entry, CAccessNode& node);
};
