// Draws the plug-in's forms from their definitions, as the platform's dialogs would:
// positions and sizes in dialog units, turned into pixels with the dialog base units of
// the dialogs' 8-point "MS Shell Dlg" font at 96 dots per inch (6 by 13 pixels).
import { element } from './dom.js';
import { handleKey } from './keyboard.js';

const BASE_X = 6;
const BASE_Y = 13;
export const toPixelsX = (units) => Math.round((units * BASE_X) / 4);
export const toPixelsY = (units) => Math.round((units * BASE_Y) / 8);

// Where a page sits in its tab control: inside the border, below the row of tabs.
const PAGE_LEFT = 4;
const PAGE_TOP = 24;

const mnemonicKinds = new Set(['label', 'button', 'checkBox', 'radioButton', 'groupBox']);

// The text a person sees: "&&" is one "&", a single "&" marks the next letter and is
// not shown, unless the control shows its text literally.
export function shownText(control, text = control.text) {
  if (!mnemonicKinds.has(control.kind) || control.style.includes('literal')) return text;
  return text.replace(/&(&?)/g, (match, second) => second);
}

function place(node, control) {
  node.style.left = `${toPixelsX(control.x)}px`;
  node.style.top = `${toPixelsY(control.y)}px`;
  node.style.width = `${toPixelsX(control.width)}px`;
  node.style.height = `${toPixelsY(control.height)}px`;
}

// One control's element, with `update(state)` that shows its live state and sends what a
// person does through `act` (an object with one act: click, type or select).
function createControl(definition, act) {
  const kind = definition.kind;
  let root;
  let update;
  if (kind === 'label') {
    root = element('div', 'control label');
    update = (c) => {
      root.textContent = shownText(c);
    };
  } else if (kind === 'edit') {
    const multiLine = definition.style.includes('multiLine');
    root = element(multiLine ? 'textarea' : 'input', 'control edit');
    if (!multiLine) root.type = 'text';
    root.spellcheck = false;
    let typed = false;
    const send = () => {
      if (!typed) return;
      typed = false;
      act({ type: { id: definition.id, text: root.value } });
    };
    root.addEventListener('input', () => {
      typed = true;
    });
    root.addEventListener('change', send);
    root.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && !multiLine) send();
    });
    update = (c) => {
      root.readOnly = c.style.includes('readOnly');
      // What a person is typing stays until it is sent.
      if (!(document.activeElement === root && typed) && root.value !== c.text) {
        root.value = c.text;
        if (root.readOnly && multiLine) root.scrollTop = root.scrollHeight;
      }
    };
  } else if (kind === 'button') {
    root = element('button', 'control button');
    root.type = 'button';
    root.addEventListener('click', () => act({ click: definition.id }));
    update = (c) => {
      root.textContent = shownText(c);
    };
  } else if (kind === 'checkBox' || kind === 'radioButton') {
    root = element('label', `control ${kind}`);
    const box = element('input');
    box.type = kind === 'checkBox' ? 'checkbox' : 'radio';
    const caption = element('span');
    root.append(box, caption);
    box.addEventListener('click', (event) => {
      // The form decides what is checked; the next state it sends shows it.
      event.preventDefault();
      act({ click: definition.id });
    });
    update = (c) => {
      caption.textContent = shownText(c);
      box.checked = c.checked;
      box.disabled = !c.enabled;
    };
  } else if (kind === 'comboBox' || kind === 'listBox') {
    root = element('select', `control ${kind}`);
    if (kind === 'listBox') root.size = Math.max(2, Math.floor(definition.height / 9));
    root.addEventListener('change', () => act({ select: { id: definition.id, index: root.selectedIndex } }));
    update = (c) => {
      const items = c.items.join('\n');
      if (root.dataset.items !== items) {
        root.replaceChildren(...c.items.map((item) => element('option', '', item)));
        root.dataset.items = items;
      }
      root.selectedIndex = c.selection;
    };
  } else if (kind === 'tabControl') {
    root = element('div', 'control tabControl');
    const strip = element('div', 'tabs');
    root.append(strip, element('div', 'tabArea'));
    update = (c) => {
      const items = c.items.join('\n');
      if (strip.dataset.items !== items) {
        strip.replaceChildren(
          ...c.items.map((item, index) => {
            const tab = element('button', 'tab', item);
            tab.type = 'button';
            tab.addEventListener('click', () => act({ select: { id: definition.id, index } }));
            return tab;
          }),
        );
        strip.dataset.items = items;
      }
      [...strip.children].forEach((tab, index) => {
        tab.classList.toggle('selected', index === c.selection);
        tab.disabled = !c.enabled;
      });
    };
  } else if (kind === 'progressBar') {
    root = element('div', 'control progressBar');
    const bar = element('div', 'bar');
    root.append(bar);
    update = (c) => {
      bar.style.width = `${Math.max(0, Math.min(100, c.progress))}%`;
      root.title = `${c.progress} %`;
    };
  } else {
    root = element('fieldset', 'control groupBox');
    const legend = element('legend');
    root.append(legend);
    update = (c) => {
      legend.textContent = shownText(c);
    };
  }
  place(root, definition);
  root.dataset.id = definition.id;
  for (const style of definition.style) root.classList.add(style);
  // Where the keyboard's focus goes: the box of a check box or radio button, the selected
  // tab of a tab control.
  const focusable = () => {
    if (kind === 'checkBox' || kind === 'radioButton') return root.querySelector('input');
    if (kind === 'tabControl') return root.querySelector('.tab.selected') || root.querySelector('.tab');
    return root;
  };
  return {
    root,
    focusable,
    update(c) {
      update(c);
      root.hidden = !c.visible;
      root.classList.toggle('disabled', !c.enabled);
      if ('disabled' in root && kind !== 'checkBox' && kind !== 'radioButton') root.disabled = !c.enabled;
    },
  };
}

// A form on the page: a window of its own, or a page inside its host's tab control.
class FormView {
  constructor(form, act, close) {
    this.instance = form.instance;
    this.signature = form.controls.map((c) => `${c.id}:${c.kind}`).join(',');
    this.page = form.host !== null;
    this.root = element('section', this.page ? 'page' : 'window');
    this.root.dataset.instance = form.instance;
    this.root.dataset.number = form.number;
    if (!this.page) {
      const bar = element('header', 'titleBar');
      this.title = element('span', 'title');
      const closeButton = element('button', 'close', '×');
      closeButton.type = 'button';
      closeButton.title = 'Close';
      closeButton.addEventListener('click', close);
      bar.append(this.title, closeButton);
      this.root.append(bar);
    }
    this.body = element('div', 'formBody');
    this.body.style.width = `${toPixelsX(form.width)}px`;
    this.body.style.height = `${toPixelsY(form.height)}px`;
    this.root.append(this.body);
    this.controls = form.controls.map((definition) => {
      const view = createControl(definition, act);
      this.body.append(view.root);
      return view;
    });
  }

  update(form) {
    this.form = form;
    if (this.title) {
      this.title.textContent = `${form.title}  (form ${form.number})`;
    }
    this.root.dataset.number = form.number;
    this.body.style.background = form.background || '';
    form.controls.forEach((c, index) => this.controls[index].update(c));
    const focused = this.controls[form.controls.findIndex((c) => c.id === form.focus)];
    this.root.querySelectorAll('.focus').forEach((node) => node.classList.remove('focus'));
    if (form.focus !== 0 && focused) focused.root.classList.add('focus');
  }

  // Puts a page into its host's tab area.
  placeIn(host, form) {
    const tab = host.controlById(form.host.control);
    if (!tab) return;
    this.root.style.left = `${tab.offsetLeft + PAGE_LEFT + form.x}px`;
    this.root.style.top = `${tab.offsetTop + PAGE_TOP + form.y}px`;
    if (this.root.parentElement !== host.body) host.body.append(this.root);
  }

  controlById(id) {
    return this.body.querySelector(`:scope > .control[data-id="${id}"]`);
  }

  focusableOf(controlId) {
    const index = this.form ? this.form.controls.findIndex((c) => c.id === controlId) : -1;
    return index < 0 ? null : this.controls[index].focusable();
  }
}

// Every open form of the plug-in: the visible windows on the desktop, pages in their
// hosts, and a list of the hidden ones.
export class FormDesk {
  // `act(form, act)` sends a form act; it answers the protocol's response.
  constructor(desktop, hiddenList, act) {
    this.desktop = desktop;
    this.hiddenList = hiddenList;
    this.act = act;
    this.views = new Map();
  }

  // What the keyboard needs of the drawn forms.
  keyboardViews() {
    const viewOf = (form) => this.views.get(form.instance);
    return {
      element: (form, control) => viewOf(form)?.focusableOf(control.id) || null,
      stopOf: (node) => {
        const controlNode = node?.closest?.('.control');
        const section = controlNode?.closest('section[data-instance]');
        const view = section && this.views.get(Number(section.dataset.instance));
        if (!view || !view.form) return null;
        const control = view.form.controls.find((c) => String(c.id) === controlNode.dataset.id);
        return control ? { form: view.form, control } : null;
      },
      act: (form, act) => this.act(form, act),
      pagesOf: (form, tabId) =>
        [...this.views.values()]
          .map((view) => view.form)
          .filter((page) => page && page.host && page.host.instance === form.instance && page.host.control === tabId && page.shown),
    };
  }

  show(forms) {
    const byInstance = new Map(forms.map((form) => [form.instance, form]));
    for (const [instance, view] of this.views) {
      const form = byInstance.get(instance);
      const signature = form && form.controls.map((c) => `${c.id}:${c.kind}`).join(',');
      if (!form || signature !== view.signature) {
        view.root.remove();
        this.views.delete(instance);
      }
    }
    for (const form of forms) {
      let view = this.views.get(form.instance);
      if (!view) {
        view = new FormView(
          form,
          (act) => this.act(view.form, act),
          () => this.act(view.form, { close: true }),
        );
        if (!view.page) {
          view.root.addEventListener('keydown', (event) => {
            if (handleKey(event, view.form, this.keyboardViews())) event.preventDefault();
          });
        }
        this.views.set(form.instance, view);
      }
      view.update(form);
    }
    // Windows in the order they were made; pages in their hosts.
    for (const form of forms) {
      const view = this.views.get(form.instance);
      if (form.host) {
        const host = this.views.get(form.host.instance);
        if (host) view.placeIn(host, form);
        view.root.hidden = !form.shown;
      } else {
        if (view.root.parentElement !== this.desktop) this.desktop.append(view.root);
        view.root.hidden = !form.visible;
      }
    }
    const hidden = forms.filter((form) => !form.host && !form.visible);
    this.hiddenList.replaceChildren(
      ...hidden.map((form) => element('li', '', `${form.title || 'untitled'} (form ${form.number})`)),
    );
  }
}
