#!/usr/bin/python3
"""The playlist web site in a real browser (headless Chromium driven by
chromedriver): sign in with the MAC address and device key, add an Xtream
Codes account and see it arrive through the protocol the player speaks,
rename, delete, a name with markup shown as text, a form without its token
refused, and the lock-out after wrong keys. Screenshots of the pages on a
desktop and a phone-sized window go to --screenshots.

Exit status 77 (skipped) when Chromium, chromedriver or Selenium is missing."""

import argparse
import base64
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.request

SKIP = 77


def transport_alphabet(header):
    text = open(header, encoding="utf-8").read()
    return re.search(r'chars\[\] = "([0-9A-Za-z]{62})"', text).group(1)


class Protocol:
    """The device service's requests, written here from the protocol alone."""

    def __init__(self, base, alphabet):
        self.base = base
        self.alphabet = alphabet

    def encode(self, payload):
        b = base64.b64encode(json.dumps(payload).encode("utf-8")).decode("ascii")
        position = random.randint(2, 43)
        filler = random.randint(0, 61)
        noise = "".join(random.choice(self.alphabet) for _ in range(filler))
        return b[:position] + noise + b[position:] + self.alphabet[position] + self.alphabet[filler]

    def decode(self, text):
        p = self.alphabet.index(text[-2])
        n = self.alphabet.index(text[-1])
        u = text[:-2]
        return json.loads(base64.b64decode(u[:p] + u[p + n:]).decode("utf-8"))

    def post(self, path, payload):
        body = json.dumps({"data": self.encode(payload)}).encode("utf-8")
        request = urllib.request.Request(self.base + path, data=body, headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=15) as answer:
            return json.loads(answer.read().decode("utf-8"))

    def authenticate(self, device_id):
        answer = self.post("/authenticate", {"app_device_id": base64.b64encode(device_id.encode()).decode(),
                                             "app_type": "windows", "version": "1.0.0"})
        return self.decode(answer["data"])


def start_service(program, data):
    process = subprocess.Popen([program, "--port", "0", "--data", data, "--die-with-parent"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    if not line.startswith("LISTENING "):
        raise SystemExit("vantiro-service did not start: " + line + process.stderr.read())
    return process, "http://127.0.0.1:" + line.split()[1]


def browser():
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                     "--window-size=1280,900", "--lang=en-US"):
        options.add_argument(argument)
    return webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--service", required=True)
    parser.add_argument("--alphabet", required=True)
    parser.add_argument("--screenshots", required=True)
    args = parser.parse_args()

    try:
        from selenium.common.exceptions import NoAlertPresentException
        from selenium.webdriver.common.by import By
        from selenium.common.exceptions import WebDriverException
        from selenium.webdriver.support.ui import WebDriverWait
    except ImportError:
        print("SKIP: python3-selenium is not installed")
        return SKIP
    if not shutil.which("chromium") or not shutil.which("chromedriver"):
        print("SKIP: chromium or chromedriver is not installed")
        return SKIP

    os.makedirs(args.screenshots, exist_ok=True)
    data = tempfile.mkdtemp(prefix="vantiro-site-")
    service, base = start_service(args.service, data)
    protocol = Protocol(base, transport_alphabet(args.alphabet))
    driver = browser()
    try:
        def shot(name, phone=False):
            # The whole page, at a desktop's or a phone's width.
            width, height = (390, 844) if phone else (1280, 900)
            metrics = {"width": width, "height": height, "deviceScaleFactor": 2 if phone else 1, "mobile": phone}
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
            metrics["height"] = max(height, driver.execute_script("return document.documentElement.scrollHeight"))
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
            path = os.path.join(args.screenshots, "service-" + name + ("-phone" if phone else "-desktop") + ".png")
            driver.save_screenshot(path)
            driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
            print("screenshot", path)

        def follow(element):
            # Clicks a button or link and waits for the page it leads to.
            driver.execute_script("window.leftBehind = true")
            element.click()
            WebDriverWait(driver, 15, ignored_exceptions=[WebDriverException]).until(
                lambda d: d.execute_script("return !window.leftBehind && document.readyState === 'complete'"))

        def notice():
            return driver.find_element(By.CSS_SELECTOR, "p.notice").text

        def card_names():
            return [e.text for e in driver.find_elements(By.CSS_SELECTOR, ".card .name")]

        def listed(device_id):
            return protocol.authenticate(device_id)["urls"]

        device_id = "WINDOWS-browser-1"
        device = protocol.authenticate(device_id)
        mac, key = device["mac_address"], device["device_key"]

        # The QR code's address: the MAC address is filled in.
        driver.get(base + "/?mac=" + mac.lower().replace(":", "-"))
        assert driver.find_element(By.ID, "mac").get_attribute("value") == mac
        shot("sign-in")
        shot("sign-in", phone=True)
        driver.find_element(By.ID, "key").send_keys(key)
        follow(driver.find_element(By.CSS_SELECTOR, "form[action='/login'] button"))
        assert driver.find_element(By.TAG_NAME, "h1").text == "Device " + mac, driver.page_source

        # An Xtream Codes account added on the site arrives in the player's list.
        driver.find_element(By.CSS_SELECTOR, "#add-xc summary").click()
        driver.find_element(By.ID, "xc-name").send_keys("Sports")
        driver.find_element(By.ID, "xc-server").send_keys("http://panel.example:8080")
        driver.find_element(By.ID, "xc-username").send_keys("ann")
        driver.find_element(By.ID, "xc-password").send_keys("s3cret-PW")
        driver.find_element(By.ID, "xc-protected").click()
        follow(driver.find_element(By.CSS_SELECTOR, "#add-xc button[type=submit]"))
        assert notice() == "Playlist added.", notice()
        assert "s3cret-PW" not in driver.page_source
        urls = listed(device_id)
        assert [(u["name"], u["url"], u["is_protected"], u["playlist_type"]) for u in urls] == [
            ("Sports", "http://panel.example:8080/get.php?username=ann&password=s3cret-PW", 1, "xc")], urls
        sports = urls[0]["id"]

        # A name with markup is shown as the text it is.
        script_name = '<script>alert("boo")</script><b>bold</b>'
        driver.find_element(By.CSS_SELECTOR, "#add-m3u summary").click()
        driver.find_element(By.ID, "m3u-name").send_keys(script_name)
        driver.find_element(By.ID, "m3u-url").send_keys("http://example.com/family.m3u")
        follow(driver.find_element(By.CSS_SELECTOR, "#add-m3u button[type=submit]"))
        assert card_names() == ["Sports", script_name], card_names()
        assert not driver.find_elements(By.CSS_SELECTOR, ".card b")
        try:
            driver.switch_to.alert
            raise AssertionError("a script ran")
        except NoAlertPresentException:
            pass
        driver.find_element(By.CSS_SELECTOR, "#add-xc summary").click()
        shot("playlists")
        shot("playlists", phone=True)

        # Rename through the edit form; the password stays.
        follow(driver.find_element(By.CSS_SELECTOR, "#playlist-%d a[href^='/edit']" % sports))
        assert driver.find_element(By.ID, "edit-password").get_attribute("value") == ""
        shot("edit", phone=True)
        name = driver.find_element(By.ID, "edit-name")
        name.clear()
        name.send_keys("Sports HD")
        follow(driver.find_element(By.CSS_SELECTOR, "form[action='/edit'] button[type=submit]"))
        assert notice() == "Playlist saved.", notice()
        urls = listed(device_id)
        assert urls[0]["name"] == "Sports HD" and urls[0]["url"].endswith("password=s3cret-PW"), urls

        # Delete, after the question.
        follow(driver.find_element(By.CSS_SELECTOR, "#playlist-%d a[href^='/delete']" % sports))
        assert "Sports HD" in driver.find_element(By.TAG_NAME, "p").text
        follow(driver.find_element(By.CSS_SELECTOR, "form[action='/delete'] button"))
        assert notice() == "Playlist deleted.", notice()
        assert [u["name"] for u in listed(device_id)] == [script_name]

        # A form posted without its token is refused and changes nothing.
        driver.find_element(By.CSS_SELECTOR, "#add-m3u summary").click()
        driver.execute_script("document.querySelector('#add-m3u input[name=csrf]').remove()")
        driver.find_element(By.ID, "m3u-name").send_keys("Forged")
        driver.find_element(By.ID, "m3u-url").send_keys("http://example.com/forged.m3u")
        follow(driver.find_element(By.CSS_SELECTOR, "#add-m3u button[type=submit]"))
        assert "This form has expired or did not come from this site." in driver.page_source
        assert [u["name"] for u in listed(device_id)] == [script_name]

        # Wrong keys lock the device's sign-in, even for the right key afterwards.
        driver.delete_all_cookies()
        wrong = "111111" if key != "111111" else "222222"
        for attempt in range(6):
            driver.get(base + "/?mac=" + mac)
            driver.find_element(By.ID, "key").send_keys(key if attempt == 5 else wrong)
            follow(driver.find_element(By.CSS_SELECTOR, "form[action='/login'] button"))
            expected = ("The MAC address or the device key is wrong." if attempt < 4
                        else "Too many wrong attempts. Try again in 1 min.")
            assert notice() == expected, (attempt, notice())
        shot("locked", phone=True)
    finally:
        driver.quit()
        service.terminate()
        service.wait(10)
        shutil.rmtree(data, ignore_errors=True)
    print("PASS: the playlist web site in Chromium")
    return 0


if __name__ == "__main__":
    sys.exit(main())
