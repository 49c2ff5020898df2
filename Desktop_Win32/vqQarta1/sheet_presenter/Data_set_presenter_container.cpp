#include "vqkernel/dataset/data_container.h"

void ignore_ordering_fields_changes_of(Data_container* container) {
    if (container)
        container->ignore_ordering_fields_changes();
}
