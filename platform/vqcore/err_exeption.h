// Descriptions of the core exceptions' error numbers. The active document lends its word dictionary as
// the source, so an error is shown in the words of the project at hand; without a source, or without a
// word for the number, an error keeps its own text.
#pragma once

#include <map>
#include <mutex>
#include <string>

class vq_exception;

// Texts by number.
class Err_descr_source {
public:
    virtual ~Err_descr_source() = default;
    // The text kept under the number; false when there is none.
    virtual bool GetErrDescription(long id, std::string& text) const = 0;
};

// A document's word dictionary: texts by number, read from any thread.
class Word_dictionary : public Err_descr_source {
public:
    // An empty text removes the word.
    void SetText(long id, std::string text);
    bool GetErrDescription(long id, std::string& text) const override;
    std::size_t size() const;
    void clear();

private:
    mutable std::mutex m_lock;
    std::map<long, std::string> m_words;
};

class err_exeption {
public:
    // The source every description is taken from from now on; null for none. The source must outlive
    // its use: its owner takes it back with ResetErrDescrSource before it goes.
    static void SetErrDescrSource(const Err_descr_source* source);
    // Clears the source when it is still the given one.
    static void ResetErrDescrSource(const Err_descr_source* source);
    static const Err_descr_source* GetErrDescrSource();
    // The source's text for an error number; false when there is no source or no such text.
    static bool FindDescription(long code, std::string& text);
    // The source's text for the error's number, else the error's own text.
    static std::string GetDescription(const vq_exception& error);
};
