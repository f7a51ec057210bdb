/*
 * Three form visitors, each ignoring a null form, and their registration with the class factory
 * under fixed names.
 */
#include "framework/Form.Visitor.h"

#include "framework/Classes.Factory.h"
#include "platform/ui/Forms.h"

void TVisitor_FormShow::Visit(TForm* form) {
    if (!form)
        return;
    // Only a hidden form is shown; a visible one is still brought to the front.
    if (!form->isVisible())
        form->Show();
    form->BringToFront();
}

void TVisitor_FormSetMDIChild::Visit(TForm* form) {
    if (form)
        form->SetFormStyle(TFormStyle::fsMDIChild);
}

void TVisitor_FormShowModal::Visit(TForm* form) {
    if (form)
        form->ShowModal();
}

void InitializeFormVisitor() {
    TClassFactory::Register("Form.Visitor.Show", &TVisitor_FormShow::StaticClass());
    TClassFactory::Register("Form.Visitor.MDIChild", &TVisitor_FormSetMDIChild::StaticClass());
    TClassFactory::Register("Form.Visitor.ShowModal", &TVisitor_FormShowModal::StaticClass());
}
