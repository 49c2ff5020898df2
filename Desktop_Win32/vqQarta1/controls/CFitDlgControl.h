// The base of the data-bound dialog controls: a kernel server that knows its document, its state
// (normal, disabled, hidden) and whether its statements take the user's input, and runs them through
// the document's interpreter with the control's item as self.
#pragma once

#include "vqcore/vq_string.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/script_value.h"
#include "win32/win32_types.h"

#include <string>
#include <string_view>

class CVQSuperDoc;

class CFitDlgControl : public CFitServer {
public:
    enum : long {
        flag_user_input = 0x2, // the action or destination names UserInput
        flag_state_evaluated = 0x8,
    };
    enum : int { state_unknown = -1, state_normal = 0, state_disabled = 1, state_hidden = 2 };

    // A null sensor class gives the base's own ("CFitDlgControl", the state sensor 1000).
    explicit CFitDlgControl(iSensor_class* sensor_class = nullptr);
    ~CFitDlgControl() override;

    // The base's sensor class, parent of the controls' own classes.
    static iSensor_class& sensor_class();

    void SetDocument(CVQSuperDoc* document) { m_pDocument = document; }
    CVQSuperDoc* GetDocument() const { return m_pDocument; }

    // Sets flag_user_input when the text names the identifier UserInput, in any letter case, outside
    // string literals and comments; clears it otherwise (also when the text does not lex).
    void ScanUserInput(std::string_view text);
    static bool MentionsUserInput(std::string_view text);
    bool UsesUserInput() const { return (m_nFlags & flag_user_input) != 0; }
    long GetFlags() const { return m_nFlags; }

    int GetControlState() const { return m_nControlState; }
    // Answers whether the state changed.
    bool SetControlState(int state);
    // The state expression (sensor 1000): 0 normal, 1 disabled, 2 hidden.
    void SetStateExpression(const std::string& expression);
    // The state the state expression gives now (normal when there is none).
    int EvaluateState();
    // Evaluates the state and applies it to the control's window: normal and disabled show it (a disabled
    // control is skipped by Tab), hidden hides it. Answers whether the state changed.
    virtual bool UpdateState(bool force);
    // The control's own window, for the state to act on.
    virtual HWND GetControlHwnd() const { return nullptr; }

    // Runs a statement (flags 0x10) or reads a value (0x20) through the document's interpreter, self
    // being the control's item. False when it failed; the interpreter keeps the error.
    virtual bool Evaluate(kernel::script::Value& result, const std::string& text, int flags);
    // Runs `statement` with the user's text bound as the variable UserInput: the text is data, never
    // part of the statement.
    bool RunWithUserInput(const std::string& statement, const std::string& user_text);
    bool RunWithUserInput(const std::string& statement, const kernel::script::Value& user_input);

protected:
    CVQSuperDoc* m_pDocument = nullptr;
    int m_nControlState = state_unknown;
    long m_nFlags = 0;
};

// The statement an edit control runs for typed text: the action code as written when it takes the input
// itself, the action code followed by " = UserInput" when it only names a target, else the default
// action as written, else the data expression followed by " = UserInput".
std::string choose_user_input_statement(const std::string& action_code, bool action_uses_input,
                                        const std::string& default_action,
                                        const std::string& data_expression);
