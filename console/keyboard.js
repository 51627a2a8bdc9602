// The plug-in's windows by keyboard, as the platform's dialog manager moves through them:
// Tab and Shift+Tab over the controls the form marks as stops, in the form's order, a
// page's stops right after its host's tab control; one stop per group of radio buttons,
// arrow keys within it; Ctrl+Tab changes the tab; Enter presses the default button,
// Escape is the close box; Alt and a control's "&" letter moves there or presses it.

const has = (control, style) => control.style.includes(style);
const usable = (control) => control.enabled && control.visible;

// The radio buttons of the group that `index` belongs to, as indexes into the form.
function radioGroup(form, index) {
  let first = index;
  while (first > 0 && !has(form.controls[first], 'group')) first -= 1;
  const members = [];
  for (let i = first; i < form.controls.length; i += 1) {
    if (i !== first && has(form.controls[i], 'group')) break;
    if (form.controls[i].kind === 'radioButton') members.push(i);
  }
  return members;
}

// Every place Tab can reach, in order: {form, control}. `pagesOf(form, tabId)` gives the
// page forms a tab control shows now.
export function tabOrder(form, pagesOf) {
  const order = [];
  form.controls.forEach((control, index) => {
    if (has(control, 'tabStop')) {
      if (control.kind === 'radioButton') {
        // The group's checked button stands for it; the first usable one when none is.
        const members = radioGroup(form, index).map((i) => form.controls[i]).filter(usable);
        const stop = members.find((c) => c.checked) || members[0];
        if (stop) order.push({ form, control: stop });
      } else if (usable(control)) {
        order.push({ form, control });
      }
    }
    if (control.kind === 'tabControl' && control.visible) {
      for (const page of pagesOf(form, control.id)) order.push(...tabOrder(page, pagesOf));
    }
  });
  return order;
}

// The letter after a single "&" in a text, lower case; '' when there is none.
export function mnemonic(text) {
  const match = /(?:^|[^&])(?:&&)*&([^&])/.exec(text || '');
  return match ? match[1].toLowerCase() : '';
}

// `views`: {element(form, control) -> the node that takes focus, stopOf(node) -> {form,
// control} or null, act(form, act), pagesOf(form, tabId)}. True when the key was taken.
export function handleKey(event, window, views) {
  const order = tabOrder(window, views.pagesOf);
  const current = views.stopOf(document.activeElement);
  const place = current
    ? order.findIndex((stop) => stop.form.instance === current.form.instance && stop.control.id === current.control.id)
    : -1;
  const focus = (stop) => {
    const node = stop && views.element(stop.form, stop.control);
    if (node) node.focus();
    return Boolean(node);
  };
  if (event.key === 'Tab' && event.ctrlKey) {
    const tabs = window.controls.find((c) => c.kind === 'tabControl' && usable(c) && c.items.length);
    if (!tabs) return false;
    const count = tabs.items.length;
    const index = (tabs.selection + (event.shiftKey ? count - 1 : 1) + count) % count;
    views.act(window, { select: { id: tabs.id, index } });
    focus({ form: window, control: tabs });
    return true;
  }
  if (event.key === 'Tab') {
    if (!order.length) return true;
    const step = event.shiftKey ? -1 : 1;
    const start = place < 0 ? (event.shiftKey ? 0 : -1) : place;
    focus(order[(start + step + order.length) % order.length]);
    return true;
  }
  if (event.key === 'Escape') {
    views.act(window, { close: true });
    return true;
  }
  if (event.key === 'Enter') {
    const target = document.activeElement;
    if (target && (target.tagName === 'TEXTAREA' || target.tagName === 'BUTTON')) return false;
    const button = window.controls.find((c) => c.id === window.defaultButton);
    if (!button || !usable(button)) return false;
    views.act(window, { click: button.id });
    return true;
  }
  if ((event.key === 'ArrowLeft' || event.key === 'ArrowRight') && current && current.control.kind === 'tabControl') {
    const tabs = current.control;
    const count = tabs.items.length;
    const index = Math.max(0, Math.min(count - 1, tabs.selection + (event.key === 'ArrowLeft' ? -1 : 1)));
    if (index !== tabs.selection) views.act(current.form, { select: { id: tabs.id, index } });
    return true;
  }
  if (event.key.startsWith('Arrow') && current && current.control.kind === 'radioButton') {
    const form = current.form;
    const index = form.controls.findIndex((c) => c.id === current.control.id);
    const members = radioGroup(form, index).filter((i) => usable(form.controls[i]));
    const at = members.indexOf(index);
    const step = event.key === 'ArrowUp' || event.key === 'ArrowLeft' ? -1 : 1;
    const next = form.controls[members[(at + step + members.length) % members.length]];
    views.act(form, { click: next.id });
    focus({ form, control: next });
    return true;
  }
  if (event.altKey && event.key.length === 1) {
    return pressMnemonic(event.key.toLowerCase(), window, order, views, focus);
  }
  return false;
}

// The control whose text marks `letter`: a label or frame hands the focus to the next
// stop after it, a button is pressed, a check box or radio button is focused and clicked.
function pressMnemonic(letter, window, order, views, focus) {
  const forms = [window, ...order.map((stop) => stop.form).filter((f) => f !== window)];
  for (const form of new Set(forms)) {
    for (const [index, control] of form.controls.entries()) {
      if (!control.visible || has(control, 'literal') || mnemonic(control.text) !== letter) continue;
      if (control.kind === 'label' || control.kind === 'groupBox') {
        const after = form.controls.slice(index + 1).find((c) => order.some((s) => s.control === c));
        if (after) focus(order.find((s) => s.control === after));
        return true;
      }
      if (!control.enabled) return true;
      if (control.kind === 'button') {
        views.act(form, { click: control.id });
      } else if (control.kind === 'checkBox' || control.kind === 'radioButton') {
        focus({ form, control });
        views.act(form, { click: control.id });
      } else {
        focus({ form, control });
      }
      return true;
    }
  }
  return false;
}
