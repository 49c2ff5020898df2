#include "qvm_os/app_state.h"

Global_app_state global_app_state;

void Global_app_state::set_state(int state, bool on) {
    if (on)
        m_nState.fetch_or(state, std::memory_order_acq_rel);
    else
        m_nState.fetch_and(~state, std::memory_order_acq_rel);
}
